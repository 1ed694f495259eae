/*
 * Carries out window, button and menu calls on the real Win32 windows, whose handles the objects
 * keep in m_hWnd; an object without a handle gets a neutral result such as FALSE, zero or an empty
 * string. A table filled by GetDlgItem and DDX_Control, and cleared by the destructor, turns a
 * system handle back into its object. Default handling goes through SystemDefault, which notes a
 * dialog's message while DefDlgProcW runs, so that InSystemDefault can recognise the same message
 * coming back.
 */
#include "dpi_layout.h"
#include "window_registry.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Guards both bound and systemMenus.
std::mutex registryMutex;
// The objects are borrowed: the table never deletes them, and ~CWnd takes its own entry out.
std::map<HWND, CWnd*> bound;

// The system menu of a window, with its handle.
struct SystemMenu : CMenu {
    HMENU handle = nullptr;
};
std::map<HWND, std::unique_ptr<SystemMenu>> systemMenus;

struct DefaultedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A stack, because the system's default handling can send further messages before it returns; the
// innermost one is last.
std::vector<DefaultedMessage> defaulting;

} // namespace

// The lock covers the look-up alone, so the caller must know that the object outlives its use of
// the pointer.
CWnd* BoundWnd(HWND window) {
    std::lock_guard lock(registryMutex);
    const auto it = bound.find(window);
    return it != bound.end() ? it->second : nullptr;
}

void Bind(HWND window, CWnd* object) {
    std::lock_guard lock(registryMutex);
    bound[window] = object;
}

// Removes the entry only while it still names this object. If GetDlgItem made a wrapper for a
// control and DDX_Control later bound a member to it, the wrapper's end finds the member there and
// leaves it. The system menu goes either way, which ends any CMenu pointer that GetSystemMenu gave
// out for the window.
void Unbind(HWND window, const CWnd* object) {
    std::lock_guard lock(registryMutex);
    const auto it = bound.find(window);
    if (it != bound.end() && it->second == object) {
        bound.erase(it);
    }
    systemMenus.erase(window);
}

bool InSystemDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return !defaulting.empty() && defaulting.back().window == window &&
           defaulting.back().message == message && defaulting.back().wParam == wParam &&
           defaulting.back().lParam == lParam;
}

LRESULT SystemDefault(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND handle = window.m_hWnd;
    if (handle == nullptr) {
        return 0;
    }
    if (message == WM_CTLCOLOR) {
        // Back to the system's message: its device context and its control.
        auto* request = reinterpret_cast<CtlColorRequest*>(wParam);
        auto* dc = static_cast<ControlColorDC*>(request->dc);
        // The system's colour messages follow one another from WM_CTLCOLORMSGBOX, so kind is the
        // offset: 6 gives 0x0132 + 6 = 0x0138, WM_CTLCOLORSTATIC.
        message = WM_CTLCOLORMSGBOX + request->kind;
        wParam = reinterpret_cast<WPARAM>(dc->hdc);
        lParam = reinterpret_cast<LPARAM>(request->control != nullptr ? request->control->m_hWnd
                                                                      : handle);
    }
    if (dynamic_cast<CDialogEx*>(&window) == nullptr) {
        return DefWindowProcW(handle, message, wParam, lParam);
    }
    // DefDlgProcW first offers the message to the dialog's own procedure. This entry marks that
    // repeat, without which the message could go round between the two for ever; it must be popped
    // as soon as the call returns.
    defaulting.push_back({handle, message, wParam, lParam});
    const LRESULT result = DefDlgProcW(handle, message, wParam, lParam);
    defaulting.pop_back();
    return result;
}

// Only the binding ends here; the system's window is not destroyed.
CWnd::~CWnd() {
    if (m_hWnd != nullptr) {
        Unbind(m_hWnd, this);
    }
}

BOOL CWnd::ShowWindow(int command) {
    return m_hWnd != nullptr ? ::ShowWindow(m_hWnd, command) : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return m_hWnd != nullptr ? ::EnableWindow(m_hWnd, enable) : FALSE;
}

namespace {

// A class name too long for the buffer is cut to 15 characters, which still cannot equal "Edit".
bool IsMultiLineEdit(HWND window) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    return lstrcmpiW(className, L"Edit") == 0 &&
           (GetWindowLongW(window, GWL_STYLE) & ES_MULTILINE) != 0;
}

} // namespace

// A multi-line edit breaks its lines only at CR LF; the program writes LF alone, as the
// other side does.
void CWnd::SetWindowTextW(const wchar_t* text) {
    if (m_hWnd == nullptr) {
        return;
    }
    std::wstring value = text != nullptr ? text : L"";
    if (IsMultiLineEdit(m_hWnd)) {
        std::wstring lines;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Adds a CR only where one is lacking: "a\nb" becomes "a\r\nb", while "a\r\nb" stays
            // as it is. At i == 0 there is no character before to look at.
            if (value[i] == L'\n' && (i == 0 || value[i - 1] != L'\r')) {
                lines += L'\r';
            }
            lines += value[i];
        }
        value = std::move(lines);
    }
    ::SetWindowTextW(m_hWnd, value.c_str());
}

std::wstring CWnd::GetWindowTextW() const {
    if (m_hWnd == nullptr) {
        return {};
    }
    // The extra character is room for the terminating NUL. The reported length can exceed the real
    // one, so the text is then cut to what was copied, or to nothing on failure.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    const int length = ::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    if (IsMultiLineEdit(m_hWnd)) {
        std::wstring lines;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Undoes what SetWindowTextW added: "a\r\nb" reads back as "a\nb". A CR without an LF
            // after it is kept.
            if (!(text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')) {
                lines += text[i];
            }
        }
        text = std::move(lines);
    }
    return text;
}

// A control counts as visible when it has the visible style: its window may itself be
// hidden.
BOOL CWnd::IsWindowVisible() const {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    return (GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0 ? TRUE : FALSE;
}

BOOL CWnd::IsWindowEnabled() const {
    return m_hWnd != nullptr ? ::IsWindowEnabled(m_hWnd) : FALSE;
}

BOOL CWnd::IsIconic() const {
    return m_hWnd != nullptr ? ::IsIconic(m_hWnd) : FALSE;
}

int CWnd::GetDlgCtrlID() const {
    return m_hWnd != nullptr ? ::GetDlgCtrlID(m_hWnd) : 0;
}

void CWnd::GetClientRect(RECT* rect) const {
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{};
    if (m_hWnd != nullptr) {
        ::GetClientRect(m_hWnd, rect);
    }
}

CWnd* CWnd::GetDlgItem(int id) const {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    HWND child = ::GetDlgItem(m_hWnd, id);
    if (child == nullptr) {
        return nullptr;
    }
    // A bound member or an earlier wrapper is reused, so repeated calls return the same object.
    if (CWnd* existing = BoundWnd(child)) {
        return existing;
    }
    auto* dialog = dynamic_cast<const CDialogEx*>(this);
    // Only a CDialogEx has a place to keep a wrapper; for other windows an unbound child gives
    // nullptr.
    if (dialog == nullptr) {
        return nullptr;
    }
    // A wrapper that lives as long as the dialog's window, as the framework's temporary
    // objects do.
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = child;
    Bind(child, wrapper.get());
    CWnd* result = wrapper.get();
    // Moving the unique_ptr leaves the wrapper where it is, so both result and the pointer in the
    // table stay valid as the vector grows.
    const_cast<CDialogEx*>(dialog)->itemWrappers.push_back(std::move(wrapper));
    return result;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    if (menu == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(registryMutex);
    // One menu object per window, owned by the table: a later call refreshes its handle and
    // returns the same pointer.
    auto& slot = systemMenus[m_hWnd];
    if (!slot) {
        slot = std::make_unique<SystemMenu>();
    }
    slot->handle = menu;
    return slot.get();
}

BOOL CMenu::AppendMenuW(UINT flags, UINT id, const wchar_t* text) {
    // The cast is unchecked: the object must be a SystemMenu, as GetSystemMenu returns.
    return ::AppendMenuW(static_cast<SystemMenu*>(this)->handle, flags, id, text);
}

HFONT CWnd::GetFont() const {
    // After a WM_SETFONT sent through SendMessageW, this is the font FontAtWindowDpi gave, which
    // need not be the handle the caller passed.
    return m_hWnd != nullptr ? reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0))
                             : nullptr;
}

LRESULT CWnd::SendMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFONT) { // a handler's font, made for 96 DPI
        wParam = reinterpret_cast<WPARAM>(FontAtWindowDpi(m_hWnd, reinterpret_cast<HFONT>(wParam)));
    }
    return m_hWnd != nullptr ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

// The system's own: the dialog procedure routes WM_TIMER and posted messages through the
// message map like any other.
BOOL CWnd::PostMessageW(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_hWnd != nullptr ? ::PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void* /*unused*/) {
    return m_hWnd != nullptr ? ::SetTimer(m_hWnd, id, elapse, nullptr) : 0;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd != nullptr ? ::KillTimer(m_hWnd, id) : FALSE;
}

void CWnd::Invalidate(BOOL erase) {
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, erase);
    }
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, rect, erase);
    }
}

BOOL CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    return m_hWnd != nullptr ? ::MoveWindow(m_hWnd, x, y, width, height, repaint) : FALSE;
}

void CWnd::GetWindowRect(RECT* rect) const {
    if (rect == nullptr) {
        return;
    }
    *rect = RECT{};
    if (m_hWnd != nullptr) {
        ::GetWindowRect(m_hWnd, rect);
    }
}

void CWnd::ScreenToClient(RECT* rect) const {
    if (rect == nullptr || m_hWnd == nullptr) {
        return;
    }
    // A RECT is read as two POINTs, its opposite corners, hence the count of 2; the null source
    // stands for the screen. With the client area at (100, 50), the corner (110, 60) becomes (10,
    // 10).
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

int CButton::GetCheck() const {
    return m_hWnd != nullptr ? static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0))
                             : BST_UNCHECKED;
}

void CButton::SetCheck(int check) {
    if (m_hWnd != nullptr) {
        ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
    }
}

HBRUSH CWnd::OnCtlColor(CDC* /*dc*/, CWnd* /*control*/, UINT /*kind*/) {
    return reinterpret_cast<HBRUSH>(Default());
}

LRESULT CWnd::DefWindowProcW(UINT message, WPARAM wParam, LPARAM lParam) {
    // Despite the name, a dialog's message ends in DefDlgProcW, as SystemDefault chooses by the
    // object's type.
    return SystemDefault(*this, message, wParam, lParam);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (dx == nullptr || dx->m_pDlgWnd == nullptr || dx->m_pDlgWnd->m_hWnd == nullptr) {
        return;
    }
    // An id the dialog lacks leaves the member as it was. Otherwise Bind replaces any wrapper made
    // earlier, so GetDlgItem returns the member from then on.
    if (HWND child = ::GetDlgItem(dx->m_pDlgWnd->m_hWnd, id)) {
        control.m_hWnd = child;
        Bind(child, &control);
    }
}
