# files of src/receipts: target_sources(core|gui PRIVATE ...)
