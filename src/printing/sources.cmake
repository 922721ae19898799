# files of src/printing: target_sources(core|gui PRIVATE ...)
target_sources(core PRIVATE
  printing/extenso.h printing/extenso.cpp
)
