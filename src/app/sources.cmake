target_sources(core PRIVATE
  app/cripto.h app/cripto.cpp
)
target_sources(gui PRIVATE
  app/backgroundmdiarea.h app/backgroundmdiarea.cpp
  app/telaprincipal.h app/telaprincipal.cpp
)
