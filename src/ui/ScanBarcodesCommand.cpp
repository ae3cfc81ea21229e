#include "ui/ScanBarcodesCommand.h"

#include "barcode/scanner/TBXBarcodeScannerController.h"
#include "ui/BarcodeScannerWindow.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>

// Adds a Scan Barcodes command to the window's Tools menu, creating that menu in front of the
// Window menu when it is missing. The command opens a scanner window that is created on first use
// and shares this object's scanner controller. A lookup button is added to each line edit named
// barcodeField, both once after construction and each time the Tools menu is about to open, so
// that fields built later also get one.
ScanBarcodesCommand::ScanBarcodesCommand(MainWindow *window)
    : QObject(window)
    , m_window(window)
    , m_controller(new TBXBarcodeScannerController(this))
{
    QMenu *tools = window->menuNamed(QStringLiteral("toolsMenu"));
    if (!tools) {
        tools = new QMenu(tr("&Tools"), window->menuBar());
        tools->setObjectName(QStringLiteral("toolsMenu"));
        QMenu *windowMenu = window->menuNamed(QStringLiteral("windowMenu"));
        // With no Window menu, a null position appends Tools at the end of the menu bar.
        window->menuBar()->insertMenu(windowMenu ? windowMenu->menuAction() : nullptr, tools);
    }
    m_action = tools->addAction(tr("Scan &Barcodes..."), this, [this] { scannerWindow()->openScanner(); });
    m_action->setObjectName(QStringLiteral("scanBarcodesAction"));
    m_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    connect(tools, &QMenu::aboutToShow, this, &ScanBarcodesCommand::attachBarcodeFieldLookup);
    // The record form is put in place after the window is built.
    QTimer::singleShot(0, this, &ScanBarcodesCommand::attachBarcodeFieldLookup);
}

ScanBarcodesCommand::~ScanBarcodesCommand() = default;

BarcodeScannerWindow *ScanBarcodesCommand::scannerWindow()
{
    // The scanner window is created on first use, with the main window as parent.
    if (!m_scanner)
        m_scanner = new BarcodeScannerWindow(m_controller, m_window);
    return m_scanner;
}

void ScanBarcodesCommand::attachBarcodeFieldLookup()
{
    for (QLineEdit *field : m_window->findChildren<QLineEdit *>(QStringLiteral("barcodeField"))) {
        // The dynamic property marks fields already handled, so repeated calls add no second
        // button.
        if (field->property("stashlyLookupAttached").toBool())
            continue;
        field->setProperty("stashlyLookupAttached", true);
        QAction *lookup
            = field->addAction(field->style()->standardIcon(QStyle::SP_BrowserReload), QLineEdit::TrailingPosition);
        lookup->setObjectName(QStringLiteral("barcodeLookupAction"));
        lookup->setToolTip(tr("Look this barcode up and fill in the record"));
        connect(lookup, &QAction::triggered, this, [this, field] {
            // The record takes the field's text first, so that the lookup finds it by its barcode.
            emit field->editingFinished();
            // The lookup runs on the field's text as it stands when the button is pressed.
            m_controller->userLookupManuallyEnteredBarcode(field->text());
        });
    }
}
