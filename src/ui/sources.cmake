target_sources(core PRIVATE
  ui/messages.h ui/messages.cpp
  ui/format.h ui/format.cpp
  ui/documentcheck.h ui/documentcheck.cpp
  ui/reportrowsource.h ui/reportrowsource.cpp
  ui/maprowsource.h ui/maprowsource.cpp
  ui/queryrowsource.h ui/queryrowsource.cpp
  ui/reportitem.h ui/reportitem.cpp
  ui/reportband.h
  ui/reportgroup.h ui/reportgroup.cpp
  ui/reportcontext.h ui/reportcontext.cpp
  ui/reportmetrics.h ui/reportmetrics.cpp
  ui/reportdocument.h ui/reportdocument.cpp
  ui/report.h ui/report.cpp
  ui/reportlayout.h ui/reportlayout.cpp
  ui/reportrenderer.h ui/reportrenderer.cpp
  ui/reporttextwriter.h ui/reporttextwriter.cpp
  ui/artwork.h ui/artwork.cpp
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
target_sources(gui PRIVATE
  ui/reportpageview.h ui/reportpageview.cpp
  ui/reportpreview.h ui/reportpreview.cpp
  ui/reportprinter.h ui/reportprinter.cpp
)
