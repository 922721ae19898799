target_sources(core PRIVATE
  registers/recordcontroller.h registers/recordcontroller.cpp
  registers/registerlist.h registers/registerlist.cpp
)
target_sources(gui PRIVATE
  registers/recordscreen.h registers/recordscreen.cpp
  registers/documentvalidator.h registers/documentvalidator.cpp
  registers/telaautonomos.h registers/telaautonomos.cpp
  registers/telaempresas.h registers/telaempresas.cpp
  registers/telaparametros.h registers/telaparametros.cpp
)
