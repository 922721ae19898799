# files of src/printing: target_sources(core|gui PRIVATE ...)
