#pragma once

#include "core/datamodule/tdm.h"

#include <QString>

class QWidget;

// The receipt windows' print command: prints receipt `numero` in the layout that
// parametros.ImpressaoRPA chooses, to the modal preview (maximised, 100 %) or,
// through the print dialog, to the printer. A setting that prints nothing shows
// nothing; a receipt that cannot be read is reported in an error box.
// Returns when the preview or the printing has ended; changes no data.
class ReceiptPrint
{
public:
    enum class Output { Preview, Printer };

    // False when nothing was shown or printed.
    static bool print(int numero, Output output = Output::Preview, QWidget *parent = nullptr,
                      const QString &connectionName = TDM::myDbName);
};
