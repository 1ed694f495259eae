/*
 * Turns a dialog template into an in-memory DLGTEMPLATEEX, has the system create the window from
 * it and routes the window's messages into the CDialogEx object. Build and DoModal pass the object
 * as the creation parameter; WM_INITDIALOG stores it in DWLP_USER and binds it, and later messages
 * find it there. Handler results go back through DWLP_MSGRESULT, except for messages whose value
 * the dialog procedure returns itself. Whether WM_DESTROY or DestroyWindow comes first, the
 * controls' objects are unbound before the dialog's own.
 */
#include "dpi_layout.h"
#include "window_registry.h"

#include "../main_window.h"
#include "../resource_module.h"

#include <vector>

namespace {

// An in-memory DLGTEMPLATEEX, built word by word.
class TemplateWriter {
public:
    void Word(WORD value) { words.push_back(value); }
    // Low word first, as a little-endian DWORD lies in memory.
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Text(const std::wstring& text) {
        for (wchar_t c : text) {
            Word(static_cast<WORD>(c));
        }
        Word(0);
    }
    // Each control entry must start on a DWORD boundary: after 7 words one zero is added, after 8
    // none.
    void AlignToDword() {
        if (words.size() % 2 != 0) {
            Word(0);
        }
    }
    // The pointer holds only while the writer lives and no more words are added.
    const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

private:
    std::vector<WORD> words;
};

// The system's predefined class ordinals, and the progress bar's class name.
void WriteClass(TemplateWriter& out, ControlKind kind) {
    // 0xFFFF says that the next word is a class ordinal; any other first word begins a class name.
    switch (kind) {
    case ControlKind::Button:
        out.Word(0xFFFF);
        out.Word(0x0080);
        return;
    case ControlKind::Edit:
        out.Word(0xFFFF);
        out.Word(0x0081);
        return;
    case ControlKind::Static:
        out.Word(0xFFFF);
        out.Word(0x0082);
        return;
    case ControlKind::ProgressBar:
        out.Text(PROGRESS_CLASSW);
        return;
    }
}

// A progress bar draws no text: its window text is what screen readers call it.
std::wstring AccessibleText(const DialogControlTemplate& c) {
    return c.kind == ControlKind::ProgressBar && c.text.empty() ? c.accessibleName : c.text;
}

TemplateWriter BuildTemplate(const DialogTemplate& t) {
    TemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature of the extended form
    out.Dword(0);     // helpID
    out.Dword(t.exStyle);
    out.Dword(t.style);
    // Must equal the number of entries written below, since the system reads that many.
    out.Word(static_cast<WORD>(t.controls.size()));
    out.Word(static_cast<WORD>(t.x));
    out.Word(static_cast<WORD>(t.y));
    out.Word(static_cast<WORD>(t.cx));
    out.Word(static_cast<WORD>(t.cy));
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(t.caption);
    // With neither bit in the style the system expects no font fields and would read them as the
    // first control.
    if ((t.style & (DS_SETFONT | DS_SHELLFONT)) != 0) {
        out.Word(static_cast<WORD>(t.pointSize));
        out.Word(static_cast<WORD>(t.weight));
        // Two byte fields in one word, italic low and character set high: italic with character
        // set 2 gives 0x0201.
        out.Word(static_cast<WORD>((t.italic ? 1 : 0) | (t.charset << 8)));
        out.Text(t.fontFace);
    }
    for (const DialogControlTemplate& c : t.controls) {
        out.AlignToDword();
        out.Dword(0); // helpID
        out.Dword(0); // exStyle
        out.Dword(c.style);
        out.Word(static_cast<WORD>(c.x));
        out.Word(static_cast<WORD>(c.y));
        out.Word(static_cast<WORD>(c.cx));
        out.Word(static_cast<WORD>(c.cy));
        out.Dword(static_cast<DWORD>(c.id));
        WriteClass(out, c.kind);
        // The static types are numbers, not flags: SS_ICON is 3, which shares bits with SS_CENTER
        // (1) and SS_RIGHT (2), so the whole masked field is compared. An icon's title is a
        // resource ordinal after 0xFFFF.
        if (c.kind == ControlKind::Static && (c.style & SS_TYPEMASK) == SS_ICON) {
            out.Word(0xFFFF);
            out.Word(static_cast<WORD>(c.iconResource));
        } else {
            out.Text(AccessibleText(c));
        }
        out.Word(0); // no creation data
    }
    return out;
}

bool IsControlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

} // namespace

// The dialog procedure's way into the dialog object.
struct DialogAccess {
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR ControlColor(CDialogEx& dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // Unbinds the controls' objects while the controls still exist.
    static void ForgetControls(CDialogEx& dialog) {
        // Needs dialog.m_hWnd, so callers clear that handle only afterwards.
        for (HWND child = GetWindow(dialog.m_hWnd, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (CWnd* object = BoundWnd(child)) {
                Unbind(child, object);
                object->m_hWnd = nullptr;
            }
        }
        dialog.itemWrappers.clear();
    }
};

INT_PTR DialogAccess::ControlColor(CDialogEx& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* hdc = reinterpret_cast<HDC>(wParam);
    CWnd* control = &dialog;
    if (message != WM_CTLCOLORDLG) {
        auto* child = reinterpret_cast<HWND>(lParam);
        control = BoundWnd(child);
        if (control == nullptr) {
            control = dialog.GetDlgItem(::GetDlgCtrlID(child));
        }
    }
    ControlColorDC dc(hdc, control);
    // The WM_CTLCOLOR messages are consecutive, so the difference is the framework's control type:
    // WM_CTLCOLORSTATIC (0x0138) less WM_CTLCOLORMSGBOX (0x0132) gives 6, CTLCOLOR_STATIC. The
    // request lives on the stack and is valid only during the WindowProc call.
    CtlColorRequest request{&dc, control, message - WM_CTLCOLORMSGBOX};
    auto brush = reinterpret_cast<HBRUSH>(
        dialog.WindowProc(WM_CTLCOLOR, reinterpret_cast<WPARAM>(&request), 0));
    if (dc.TextColorWasSet()) {
        SetTextColor(hdc, dc.GetTextColor());
    }
    // A null brush paints no background, so the text must not fill its own cells with the
    // background colour.
    if (brush == GetStockObject(NULL_BRUSH)) {
        SetBkMode(hdc, TRANSPARENT);
    }
    return reinterpret_cast<INT_PTR>(brush);
}

INT_PTR CALLBACK DialogAccess::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialogEx*>(lParam);
        // Until this is stored, earlier messages such as WM_SETFONT find a null object below and
        // are left to the system.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->m_hWnd = window;
        Bind(window, dialog);
        // The template exists, because Build and DoModal give up before creating a window without
        // one. The layout precedes OnInitDialog, so the handler sees the controls in their final
        // places and the fonts it gives can be scaled to the dialog's DPI.
        LayOutAtWindowDpi(window, *FindDialogTemplate(dialog->templateId));
        NoteDialogCreated(dialog);
        return dialog->OnInitDialog();
    }
    // Comes before the object checks, since m_hWnd is already cleared by now. The controls are
    // gone at this point, so none still uses the fonts being freed.
    if (message == WM_NCDESTROY) {
        ForgetDpiLayout(window);
    }
    auto* dialog = reinterpret_cast<CDialogEx*>(GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_DPICHANGED && dialog != nullptr) {
        FollowDpiChange(window, *FindDialogTemplate(dialog->templateId), wParam, lParam);
        return TRUE;
    }
    if (dialog == nullptr || dialog->m_hWnd != window ||
        InSystemDefault(window, message, wParam, lParam)) {
        return FALSE;
    }
    // The dialog gets WM_DESTROY before its children are destroyed, so their objects can still be
    // found through the window list.
    if (message == WM_DESTROY) {
        ForgetControls(*dialog);
        NoteDialogDestroyed(dialog);
        Unbind(window, dialog);
        dialog->m_hWnd = nullptr;
        return FALSE;
    }
    if (IsControlColor(message)) {
        // Without a handler, FALSE lets the system choose its default colours.
        if (dialog->FindMessageEntry(WM_CTLCOLOR, 0) == nullptr) {
            return FALSE;
        }
        return ControlColor(*dialog, message, wParam, lParam);
    }
    // Commands always go through the dialog object: OK and Cancel end it there.
    if (message != WM_COMMAND && dialog->FindMessageEntry(message, wParam) == nullptr) {
        return FALSE;
    }
    const LRESULT result = dialog->WindowProc(message, wParam, lParam);
    // One of the messages whose result the system takes from the return value, not from
    // DWLP_MSGRESULT.
    if (message == WM_QUERYDRAGICON) {
        return static_cast<INT_PTR>(result);
    }
    if (message == WM_PAINT) {
        // A handler that drew without the default handling (the icon of a minimised
        // window) leaves the dialog itself to validate; its controls paint themselves.
        RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
    }
    // Set last, because messages sent to the dialog during the handler or the redraw may store
    // results of their own here.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

bool CDialogEx::Build() {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (t == nullptr) {
        return false;
    }
    const TemplateWriter data = BuildTemplate(*t);
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), data.Data(), owner,
                                      &DialogAccess::Procedure,
                                      reinterpret_cast<LPARAM>(this)) != nullptr;
}

// Blocks until the dialog ends. A missing template gives -1, the value the system also returns
// when it can't create the dialog.
INT_PTR CDialogEx::DoModal() {
    const DialogTemplate* t = FindDialogTemplate(templateId);
    if (t == nullptr) {
        return -1;
    }
    const TemplateWriter data = BuildTemplate(*t);
    CWnd* owner = parent != nullptr ? parent : AfxGetMainWnd();
    // The main window can be this very dialog, which cannot own itself.
    HWND ownerWindow = owner != nullptr && owner != this ? owner->m_hWnd : nullptr;
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), data.Data(), ownerWindow,
                                &DialogAccess::Procedure, reinterpret_cast<LPARAM>(this));
    // After a normal end WM_DESTROY has already cleared m_hWnd, and this returns at once.
    DestroyWindow();
    return result;
}

// A modeless dialog is only hidden; DestroyWindow ends it.
void CDialogEx::EndDialog(int result) {
    if (m_hWnd == nullptr) {
        return;
    }
    ::EndDialog(m_hWnd, result);
}

void CDialogEx::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return;
    }
    NoteDialogDestroyed(this);
    DialogAccess::ForgetControls(*this);
    HWND window = m_hWnd;
    Unbind(window, this);
    // Cleared before the system call, so that the WM_DESTROY it sends skips the object and the
    // destruction is not noted twice.
    m_hWnd = nullptr;
    if (IsWindow(window)) {
        ::DestroyWindow(window);
    }
}

void CDialogEx::OnPaint() {
    Default();
}

LRESULT CDialogEx::DefWindowProcW(UINT message, WPARAM wParam, LPARAM lParam) {
    // BN_CLICKED is 0, so the WM_COMMAND that the Escape key produces for IDCANCEL matches as well
    // as a real click.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
    }
    return SystemDefault(*this, message, wParam, lParam);
}
