target_sources(core PRIVATE
  ui/messages.h ui/messages.cpp
  ui/format.h ui/format.cpp
  ui/documentcheck.h ui/documentcheck.cpp
)
target_sources(gui PRIVATE
  ui/dialogmessages.h ui/dialogmessages.cpp
)
