target_sources(core PRIVATE
  registers/recordcontroller.h registers/recordcontroller.cpp
)
target_sources(gui PRIVATE
  registers/recordscreen.h registers/recordscreen.cpp
)
