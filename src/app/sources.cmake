# files of src/app: target_sources(core|gui PRIVATE ...)
