target_sources(core PRIVATE
  ui/messages.h ui/messages.cpp
  ui/format.h ui/format.cpp
  ui/documentcheck.h ui/documentcheck.cpp
)
target_sources(gui PRIVATE
  ui/dialogmessages.h ui/dialogmessages.cpp
  ui/focuscolor.h ui/focuscolor.cpp
  ui/keynavigator.h ui/keynavigator.cpp
  ui/skin.h ui/skin.cpp
  ui/exitwatcher.h ui/exitwatcher.cpp
  ui/fieldlink.h ui/fieldlink.cpp
  ui/dbedit.h ui/dbedit.cpp
  ui/dbmaskedit.h ui/dbmaskedit.cpp
  ui/dbnumericedit.h ui/dbnumericedit.cpp
  ui/calculatorpopup.h ui/calculatorpopup.cpp
  ui/dbcheckbox.h ui/dbcheckbox.cpp
  ui/dbradiogroup.h ui/dbradiogroup.cpp
  ui/datagrid.h ui/datagrid.cpp
  ui/toolicons.h ui/toolicons.cpp
)
