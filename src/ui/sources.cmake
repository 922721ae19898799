target_sources(core PRIVATE
  ui/messages.h ui/messages.cpp
  ui/format.h ui/format.cpp
)
target_sources(gui PRIVATE
  ui/dialogmessages.h ui/dialogmessages.cpp
  ui/focuscolor.h ui/focuscolor.cpp
  ui/keynavigator.h ui/keynavigator.cpp
  ui/skin.h ui/skin.cpp
)
