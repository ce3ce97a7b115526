// The note shown while the modified flag of every open document is being set or cleared.
#pragma once

#include <QDialog>

class CModifyFlagsProgressDialog : public QDialog {
public:
    explicit CModifyFlagsProgressDialog(QWidget* parent = nullptr);
    // Shows the note without buttons and paints it at once, before the work starts.
    void CreateModeless();
};
