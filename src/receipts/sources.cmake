# files of src/receipts: target_sources(core|gui PRIVATE ...)
target_sources(core PRIVATE
  receipts/receiptcalculation.h receipts/receiptcalculation.cpp
)
