target_sources(testsupport PRIVATE
  support/testdatabase.h support/testdatabase.cpp
  support/scriptedmessages.h support/scriptedmessages.cpp
)
