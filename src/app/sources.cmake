# files of src/app: target_sources(core|gui PRIVATE ...)
target_sources(core PRIVATE app/cripto.h app/cripto.cpp)
