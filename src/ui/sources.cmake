target_sources(core PRIVATE
  ui/messages.h ui/messages.cpp
  ui/format.h ui/format.cpp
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
)
target_sources(gui PRIVATE
  ui/reportpageview.h ui/reportpageview.cpp
  ui/reportpreview.h ui/reportpreview.cpp
  ui/reportprinter.h ui/reportprinter.cpp
)
