target_sources(core PRIVATE
  data/sqltext.h data/sqltext.cpp
  data/connection.h data/connection.cpp
  data/query.h data/query.cpp
  data/settingsstore.h data/settingsstore.cpp
  data/tdm.h data/tdm.cpp
  data/querymodel.h data/querymodel.cpp
)
