#pragma once

#include <QObject>
#include <QPointer>

class BarcodeScannerWindow;
class MainWindow;
class QAction;
class TBXBarcodeScannerController;

// Tools > Scan Barcodes, and the look-up button of the record form's barcode
// field: both go to the one scanner controller.
class ScanBarcodesCommand : public QObject
{
    Q_OBJECT

public:
    explicit ScanBarcodesCommand(MainWindow *window);
    ~ScanBarcodesCommand() override;

    TBXBarcodeScannerController *controller() const { return m_controller; }
    BarcodeScannerWindow *scannerWindow();
    QAction *action() const { return m_action; }

private:
    void attachBarcodeFieldLookup();

    MainWindow *m_window;
    TBXBarcodeScannerController *m_controller;
    QPointer<BarcodeScannerWindow> m_scanner;
    QAction *m_action = nullptr;
};
