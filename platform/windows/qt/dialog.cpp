/*
 * Builds a dialog from its resource template as Qt widgets and runs it, with user actions reaching
 * the dialog object as window messages. Build finds the template, measures the dialog font to get
 * its base units, creates the window and then the controls, and calls OnInitDialog only once they
 * are in place. DoModal puts a nested event loop around that, and EndDialog stops the loop through
 * the pointer kept in the window handle. That handle, held in m_hWnd, ties together the window,
 * the control handles and the loop until DestroyWindow frees it.
 */
#include "dialog_window.h"

#include "../main_window.h"
#include "../message_box.h"
#include "../resource_module.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

DWORD RegisteredCommonControlClasses();

namespace {

// Multiplies in 64 bits so that the product cannot overflow, then adds half the denominator to
// round products of zero or more to the nearest: 7 * 6 / 4 gives (42 + 2) / 4 = 11. The
// denominator must not be zero.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + denominator / 2) / denominator);
}

QFont DialogFont(const DialogTemplate& t) {
    QFont font(QString::fromStdWString(t.fontFace));
    font.setPointSize(t.pointSize);
    // A weight of zero keeps the font's default weight.
    if (t.weight > 0) {
        font.setWeight(static_cast<QFont::Weight>(std::clamp(t.weight, 100, 900)));
    }
    font.setItalic(t.italic);
    return font;
}

// Dialog base units from the dialog font, as Windows derives them: the average width
// of the 52 Latin letters, rounded, and the character height.
QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average letter width; adding one and halving rounds it. A
    // width of 338 gives 13, then 14 / 2 = 7, for an average of 6.5.
    return QSize((alphabetWidth / 26 + 1) / 2, metrics.height());
}

QRect ToPixels(const QSize& base, short x, short y, short cx, short cy) {
    // A base unit is 4 horizontal or 8 vertical dialog units. With a base of 7 x 15, a 50 x 14
    // control becomes 88 x 26 pixels.
    return QRect(MulDiv(x, base.width(), 4), MulDiv(y, base.height(), 8),
                 MulDiv(cx, base.width(), 4), MulDiv(cy, base.height(), 8));
}

QWidget* CreateControl(const DialogControlTemplate& c, QWidget* parent) {
    const QString text = QString::fromStdWString(c.text);
    switch (c.kind) {
    case ControlKind::Button: {
        // The button type is a number in the low bits, not a set of flags, so it is masked out and
        // compared whole. Types other than the automatic check box become push buttons.
        if ((c.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            return new QCheckBox(text, parent);
        }
        auto* button = new QPushButton(text, parent);
        // Qt turns this on by itself for push buttons in a dialog. Turning it off for the others
        // keeps Enter on the template's default button.
        button->setAutoDefault((c.style & BS_DEFPUSHBUTTON) != 0);
        return button;
    }
    case ControlKind::Edit: {
        if ((c.style & ES_MULTILINE) != 0) {
            auto* lines = new QPlainTextEdit(text, parent);
            lines->setReadOnly((c.style & ES_READONLY) != 0);
            lines->setFrameShape((c.style & WS_BORDER) != 0 ? QFrame::StyledPanel
                                                            : QFrame::NoFrame);
            return lines;
        }
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly((c.style & ES_READONLY) != 0);
        edit->setFrame((c.style & WS_BORDER) != 0);
        // Windows draws a disabled edit's text in its grey text colour on the button face,
        // which keeps it readable (4.5:1); the style's own disabled grey is much fainter.
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6D, 0x6D, 0x6D));
        palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
        edit->setPalette(palette);
        return edit;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    // Statics are built after the switch, as a label with an icon or with text.
    case ControlKind::Static:
        break;
    }
    auto* label = new QLabel(parent);
    if ((c.style & 0x1F) == SS_ICON) {
        // Without an icon the label stays blank but is still returned, so the control keeps its
        // place and its id.
        if (HICON icon = LoadIconW(static_cast<UINT>(c.iconResource))) {
            const int size = GetSystemMetrics(SM_CXICON);
            label->setPixmap(icon->icon.pixmap(size, size));
        }
        return label;
    }
    // Otherwise Qt guesses the format, and text that looks like markup would be drawn as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    const Qt::Alignment horizontal =
        (c.style & 0x1F) == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    label->setAlignment(horizontal | Qt::AlignTop);
    return label;
}

} // namespace

namespace {

// A control whose window class is not registered cannot be created, and then neither
// can the dialog.
bool ControlClassesRegistered(const DialogTemplate& t) {
    for (const DialogControlTemplate& c : t.controls) {
        if (c.kind == ControlKind::ProgressBar &&
            (RegisteredCommonControlClasses() & ICC_PROGRESS_CLASS) == 0) {
            return false;
        }
    }
    return true;
}

// The dialog's own window, sized from the template in the dialog font's units.
DialogWindow* CreateDialogWindow(CDialogEx& dialog, const DialogTemplate& t, CWnd* parent,
                                 const QFont& font, const QSize& base) {
    // CustomizeWindowHint drops Qt's default title bar buttons, so that only those the template's
    // style asks for are added below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((t.style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((t.style & WS_MINIMIZEBOX) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if ((t.style & WS_MAXIMIZEBOX) != 0) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    QWidget* parentWidget = parent != nullptr ? WidgetOf(*parent) : nullptr;
    auto* window = new DialogWindow(dialog, parentWidget, flags);
    // DestroyWindow deletes the window, so closing must not delete it as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before the controls are created: they inherit it, and their sizes are computed from this
    // same font.
    window->setFont(font);
    window->setWindowTitle(QString::fromStdWString(t.caption));
    // Only a window with a sizing border can be resized (or maximised).
    const QSize size = ToPixels(base, t.x, t.y, t.cx, t.cy).size();
    if ((t.style & WS_THICKFRAME) != 0) {
        window->resize(size);
    } else {
        window->setFixedSize(size);
    }
    return window;
}

// The template's controls in its order, which is also the order of the tab stops; a
// button's click reaches the dialog as WM_COMMAND with BN_CLICKED.
void AddControls(CDialogEx& dialog, const DialogTemplate& t, const QSize& base,
                 WindowHandle& handle) {
    QWidget* window = handle.widget;
    QWidget* previous = nullptr;
    for (const DialogControlTemplate& c : t.controls) {
        QWidget* control = CreateControl(c, window);
        control->setObjectName(QString::number(c.id));
        control->setAccessibleName(QString::fromStdWString(c.accessibleName));
        control->setGeometry(ToPixels(base, c.x, c.y, c.cx, c.cy));
        control->setFocusPolicy((c.style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::NoFocus);
        control->setEnabled((c.style & WS_DISABLED) == 0);
        control->setVisible((c.style & WS_VISIBLE) != 0);
        // Links each tab stop to the one before it, skipping other controls: for an edit, a label
        // and a button, the button follows the edit. The first tab stop has nothing to follow.
        if (previous != nullptr && (c.style & WS_TABSTOP) != 0) {
            QWidget::setTabOrder(previous, control);
        }
        if ((c.style & WS_TABSTOP) != 0) {
            previous = control;
        }
        auto child = std::make_unique<WindowHandle>();
        child->widget = control;
        child->controlId = c.id;
        child->kind = c.kind;
        if (c.kind == ControlKind::Button) {
            const int id = c.id;
            // The cast holds because CreateControl makes only check boxes and push buttons for
            // this kind. The window is the connection's context, so the connection ends with it
            // and the captured dialog is not used after that.
            QObject::connect(static_cast<QAbstractButton*>(control), &QAbstractButton::clicked,
                             window, [&dialog, id] {
                                 dialog.SendMessageW(
                                     WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
                             });
        }
        handle.children.push_back(std::move(child));
    }
}

void CenterOnScreen(QWidget* window) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres in the screen area that panels leave free, using the size without the window
        // frame. A 400 x 300 window in a 1920 x 1040 area at the origin goes to (760, 370).
        QRect area(QPoint(0, 0), window->size());
        area.moveCenter(screen->availableGeometry().center());
        window->move(area.topLeft());
    }
}

// Asks for each control's colours once, as Windows does before it draws them.
void ApplyControlColours(CDialogEx& dialog, const WindowHandle& handle) {
    // The handler answers by setting colours on the device context it is passed. The request and
    // its context live on the stack, so they are valid only while SendMessageW runs.
    CDC dialogDc;
    CtlColorRequest dialogRequest{&dialogDc, &dialog, CTLCOLOR_DLG};
    dialog.SendMessageW(WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dialogRequest), 0);
    for (const auto& child : handle.children) {
        CDC dc;
        CtlColorRequest request{&dc, dialog.GetDlgItem(child->controlId), CTLCOLOR_STATIC};
        dialog.SendMessageW(WM_CTLCOLOR, reinterpret_cast<WPARAM>(&request), 0);
        if (dc.TextColorWasSet() && child->widget != nullptr) {
            const COLORREF color = dc.GetTextColor();
            QPalette palette = child->widget->palette();
            const QColor qcolor(GetRValue(color), GetGValue(color), GetBValue(color));
            // Labels, edits and buttons draw their text with different palette roles, so all three
            // are set. Naming no colour group covers the disabled state too, replacing the grey
            // CreateControl gave a disabled edit.
            palette.setColor(QPalette::WindowText, qcolor);
            palette.setColor(QPalette::Text, qcolor);
            palette.setColor(QPalette::ButtonText, qcolor);
            child->widget->setPalette(palette);
        }
    }
}

// The first control that takes the focus and can have it.
void FocusFirstControl(const WindowHandle& handle) {
    for (const auto& child : handle.children) {
        QWidget* control = child->widget;
        // Tests isHidden, not isVisible: DoModal shows the window only after Build, and until then
        // no control counts as visible.
        if (control != nullptr && control->focusPolicy() != Qt::NoFocus && !control->isHidden() &&
            control->isEnabled()) {
            control->setFocus();
            return;
        }
    }
}

} // namespace

bool CDialogEx::Build() {
    const DialogTemplate* found = FindDialogTemplate(templateId);
    // Qt cannot create widgets without an application object.
    if (found == nullptr || QApplication::instance() == nullptr) {
        return false;
    }
    const DialogTemplate& t = *found;
    if (!ControlClassesRegistered(t)) {
        return false;
    }

    const QFont font = DialogFont(t);
    const QSize base = DialogBaseUnits(font);
    DialogWindow* window = CreateDialogWindow(*this, t, parent, font, base);
    auto handle = new WindowHandle;
    handle->widget = window;
    handle->isDialog = true;
    handle->boundWnd = this;
    // Set before the controls and OnInitDialog, since message handlers reach the window through
    // m_hWnd.
    m_hWnd = handle;

    AddControls(*this, t, base, *handle);
    // The template's own x and y are not applied to the window, so without DS_CENTER its position
    // is left to Qt.
    if ((t.style & DS_CENTER) != 0) {
        CenterOnScreen(window);
    }
    NoteDialogCreated(this);
    const BOOL defaultFocus = OnInitDialog();
    // Comes after OnInitDialog, so that colour handlers see the state it has set up. A FALSE from
    // OnInitDialog means it placed the focus itself, and the focus is then left alone.
    ApplyControlColours(*this, *handle);
    if (defaultFocus != FALSE) {
        FocusFirstControl(*handle);
    }
    return true;
}

INT_PTR CDialogEx::DoModal() {
    if (!Build()) {
        DestroyWindow();
        return -1;
    }
    QWidget* window = WidgetOf(*this);
    // Must precede show, because Qt does not apply a change of modality to a window already
    // visible.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QEventLoop loop;
    // The loop is a local, so the pointer is cleared as soon as exec returns. Handlers must end a
    // modal dialog with EndDialog: calling DestroyWindow inside the loop would free the handle
    // that is written to next.
    m_hWnd->modalLoop = &loop;
    const int result = loop.exec(QEventLoop::DialogExec);
    m_hWnd->modalLoop = nullptr;
    DestroyWindow();
    return result;
}

void CDialogEx::EndDialog(int result) {
    if (m_hWnd == nullptr) {
        return;
    }
    m_hWnd->endResult = result;
    // Exiting the loop only asks it to stop; the window and handle last until DoModal destroys
    // them, so the calling handler can finish. Without a loop the window is just hidden, and
    // DestroyWindow remains to be called.
    if (m_hWnd->modalLoop != nullptr) {
        m_hWnd->modalLoop->exit(result);
    } else if (QWidget* window = WidgetOf(*this)) {
        window->hide();
    }
}

void CDialogEx::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return;
    }
    NoteDialogDestroyed(this);
    // Window objects bound to controls can outlive this handle, so they are detached first and not
    // left pointing at freed memory.
    for (const auto& child : m_hWnd->children) {
        if (child->boundWnd != nullptr) {
            child->boundWnd->m_hWnd = nullptr;
        }
    }
    itemWrappers.clear();
    // Takes the control widgets with it as Qt children. It goes before the handle because the
    // window's event handlers read m_hWnd.
    delete m_hWnd->widget.data();
    delete m_hWnd;
    m_hWnd = nullptr;
}

// Qt draws the dialog and its controls itself.
void CDialogEx::OnPaint() {}

LRESULT CDialogEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            OnOK();
        } else if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
        }
        return 0;
    case WM_CLOSE:
        // Sent as a message rather than calling OnCancel, so that the dialog's own WM_COMMAND
        // handler sees it first. The close button thus goes from WM_CLOSE to IDCANCEL to OnCancel.
        return SendMessageW(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this wParam internally, so they are masked off: 0xF063
        // still matches SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            return SendMessageW(WM_CLOSE);
        }
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
