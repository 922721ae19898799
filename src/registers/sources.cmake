# files of src/registers: target_sources(core|gui PRIVATE ...)
