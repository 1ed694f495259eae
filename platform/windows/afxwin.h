// Windows, dialogs, controls, fonts and icons under the framework's names: the one
// interface that both sides implement, platform/qt/ on Qt Widgets and platform/win32/ on
// the system's own windows. Nothing here exposes either: the loader sees only these
// classes and handles.
#pragma once

#include "win_types.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if !defined(_WIN32)
struct WindowHandle;
struct FontObject;
struct IconObject;
struct BrushObject;
using HWND = WindowHandle*;
using HFONT = FontObject*;
using HICON = IconObject*;
using HCURSOR = IconObject*;
using HBRUSH = BrushObject*;
using HGDIOBJ = void*;
#endif

class CCmdTarget;
class CWnd;
class CDC;

// ---- Resources: what the program links in as its resource module. ----

enum class ControlKind { Button, Static, Edit, ProgressBar };

struct DialogControlTemplate {
    int id;
    ControlKind kind;
    std::wstring text;
    DWORD style;
    short x, y, cx, cy;
    int iconResource = 0; // for a static control with SS_ICON
    // What a screen reader calls a control that shows no text of its own that says
    // what it is (a progress bar, an edit); empty: its text.
    std::wstring accessibleName = {};
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    std::wstring caption;
    std::wstring fontFace;
    int pointSize;
    int weight;
    bool italic;
    int charset;
    std::vector<DialogControlTemplate> controls;
};

struct ResourceModule {
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, std::wstring> strings;
    // Icon resources are image files in the program's embedded resources, under
    // ":/icons/<id>/"; an id listed here is one the module provides.
    std::vector<UINT> icons;
};

void AfxSetResourceModule(const ResourceModule* module);
const ResourceModule* AfxGetResourceModule();

HICON LoadIconW(UINT resourceId);
// The text of string resource `resourceId`; FALSE when the module has none.
BOOL LoadStringW(UINT resourceId, std::wstring& text);
// The string that holds the application's title, which titles its message boxes.
constexpr UINT AFX_IDS_APP_TITLE = 0xE000;
#if !defined(_WIN32)
int GetSystemMetrics(int index);

// ---- GDI ----

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  const wchar_t* faceName);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HBRUSH CreateSolidBrush(COLORREF color);
// A brush that draws `style`'s lines in `color` over the background colour.
HBRUSH CreateHatchBrush(int style, COLORREF color);
int LiveFontCountForTesting();
#endif

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
};

class CFont : public CGdiObject {
public:
    CFont() = default;
    ~CFont();
    BOOL Attach(HFONT font);
    HFONT Detach();
    BOOL DeleteObject();
    HFONT GetSafeHandle() const { return handle; }
    operator HFONT() const { return handle; }

private:
    HFONT handle = nullptr;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    ~CBrush();
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateHatchBrush(int style, COLORREF color);
    BOOL DeleteObject();
    HBRUSH GetSafeHandle() const { return handle; }
    operator HBRUSH() const { return handle; }

private:
    HBRUSH handle = nullptr;
};

struct CPoint : POINT {
    CPoint() = default;
    CPoint(int x, int y) : POINT{x, y} {}
};

// Where a window draws. Outside a paint (CPaintDC) the drawing calls draw nothing and
// fail.
class CDC {
public:
    CDC();
    ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return textColor; }
    bool TextColorWasSet() const { return textColorSet; }
    // The colour behind text drawn OPAQUE, and between a hatch brush's lines.
    COLORREF SetBkColor(COLORREF color);
    int SetBkMode(int mode);
    BOOL DrawIcon(int x, int y, HICON icon);
    HGDIOBJ GetSafeHdc() const { return const_cast<CDC*>(this); }

    void FillSolidRect(const RECT* rect, COLORREF color);
    BOOL FillRect(const RECT* rect, CBrush* brush);
    // A frame one device pixel wide inside `rect`.
    BOOL FrameRect(const RECT* rect, CBrush* brush);
    // The font that text is drawn in from now on; the one it was drawn in before.
    CFont* SelectObject(CFont* font);
    // Draws `text` in `rect` as DrawTextW does (DT_* format); with DT_CALCRECT it only
    // measures, setting rect's right and bottom. The height of the text drawn.
    int DrawTextW(const std::wstring& text, RECT* rect, UINT format);
    // Dots per logical inch of the window's screen (LOGPIXELSX, LOGPIXELSY): 96 at 100 %.
    int GetDeviceCaps(int index) const;

protected:
    CWnd* window = nullptr;
    COLORREF textColor = 0;
    bool textColorSet = false;
    COLORREF backgroundColor = 0xFFFFFF;
    int backgroundMode = 2; // OPAQUE
    CFont* selectedFont = nullptr;
    // The side's own painting state: a QPainter on Qt, the HDC and PAINTSTRUCT on Win32.
    struct Surface;
    std::unique_ptr<Surface> surface;
    friend struct CDCAccess;
};

// Painting a window in its WM_PAINT handler.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
};

// ---- Message maps ----

struct MessageMapEntry {
    UINT message;
    UINT id; // for WM_COMMAND: the control id (button clicks only)
    std::function<LRESULT(CCmdTarget&, WPARAM, LPARAM)> call;

    template <class T> static MessageMapEntry Clicked(UINT id, void (T::*fn)()) {
        return {WM_COMMAND, id, [fn](CCmdTarget& w, WPARAM, LPARAM) -> LRESULT {
                    (static_cast<T&>(w).*fn)();
                    return 0;
                }};
    }
    template <class T> static MessageMapEntry SysCommand(void (T::*fn)(UINT, LPARAM)) {
        return {WM_SYSCOMMAND, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    (static_cast<T&>(w).*fn)(static_cast<UINT>(wp), lp);
                    return 0;
                }};
    }
    template <class T> static MessageMapEntry Paint(void (T::*fn)()) {
        return {WM_PAINT, 0, [fn](CCmdTarget& w, WPARAM, LPARAM) -> LRESULT {
                    (static_cast<T&>(w).*fn)();
                    return 0;
                }};
    }
    template <class T> static MessageMapEntry QueryDragIcon(HCURSOR (T::*fn)()) {
        return {WM_QUERYDRAGICON, 0, [fn](CCmdTarget& w, WPARAM, LPARAM) -> LRESULT {
                    return reinterpret_cast<LRESULT>((static_cast<T&>(w).*fn)());
                }};
    }
    template <class T> static MessageMapEntry Timer(void (T::*fn)(UINT_PTR)) {
        return {WM_TIMER, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM) -> LRESULT {
                    (static_cast<T&>(w).*fn)(static_cast<UINT_PTR>(wp));
                    return 0;
                }};
    }
    template <class T> static MessageMapEntry Size(void (T::*fn)(UINT, int, int)) {
        return {WM_SIZE, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    (static_cast<T&>(w).*fn)(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
                    return 0;
                }};
    }
    template <class T> static MessageMapEntry LButtonDown(void (T::*fn)(UINT, CPoint)) {
        return {WM_LBUTTONDOWN, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    (static_cast<T&>(w).*
                     fn)(static_cast<UINT>(wp),
                         CPoint(static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))));
                    return 0;
                }};
    }
    // A message of the program's own (WM_APP and on).
    template <class T>
    static MessageMapEntry Message(UINT message, LRESULT (T::*fn)(WPARAM, LPARAM)) {
        return {message, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM lp) -> LRESULT {
                    return (static_cast<T&>(w).*fn)(wp, lp);
                }};
    }
    template <class T> static MessageMapEntry CtlColor(HBRUSH (T::*fn)(CDC*, CWnd*, UINT));
};

struct MessageMap {
    const MessageMap* base;
    std::vector<MessageMapEntry> entries;
};

// What a WM_CTLCOLOR message carries (its wParam points at one).
struct CtlColorRequest {
    CDC* dc;
    CWnd* control;
    UINT kind;
};

template <class T> MessageMapEntry MessageMapEntry::CtlColor(HBRUSH (T::*fn)(CDC*, CWnd*, UINT)) {
    return {WM_CTLCOLOR, 0, [fn](CCmdTarget& w, WPARAM wp, LPARAM) -> LRESULT {
                auto* request = reinterpret_cast<CtlColorRequest*>(wp);
                return reinterpret_cast<LRESULT>(
                    (static_cast<T&>(w).*fn)(request->dc, request->control, request->kind));
            }};
}

#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const MessageMap* GetThisMessageMap();                                                  \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const MessageMap* theClass::GetThisMessageMap() {                                              \
        using ThisClass = theClass;                                                                \
        static_assert(sizeof(ThisClass) > 0);                                                      \
        static const MessageMap map {                                                              \
            baseClass::GetThisMessageMap(), {
#define END_MESSAGE_MAP()                                                                          \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    return &map;                                                                                   \
    }

#define ON_COMMAND(id, memberFxn) MessageMapEntry::Clicked<ThisClass>(id, &ThisClass::memberFxn),
#define ON_BN_CLICKED(id, memberFxn) MessageMapEntry::Clicked<ThisClass>(id, &ThisClass::memberFxn),
#define ON_WM_SYSCOMMAND() MessageMapEntry::SysCommand<ThisClass>(&ThisClass::OnSysCommand),
#define ON_WM_PAINT() MessageMapEntry::Paint<ThisClass>(&ThisClass::OnPaint),
#define ON_WM_QUERYDRAGICON()                                                                      \
    MessageMapEntry::QueryDragIcon<ThisClass>(&ThisClass::OnQueryDragIcon),
#define ON_WM_CTLCOLOR() MessageMapEntry::CtlColor<ThisClass>(&ThisClass::OnCtlColor),
#define ON_WM_TIMER() MessageMapEntry::Timer<ThisClass>(&ThisClass::OnTimer),
#define ON_WM_SIZE() MessageMapEntry::Size<ThisClass>(&ThisClass::OnSize),
#define ON_WM_LBUTTONDOWN() MessageMapEntry::LButtonDown<ThisClass>(&ThisClass::OnLButtonDown),
#define ON_MESSAGE(message, memberFxn)                                                             \
    MessageMapEntry::Message<ThisClass>(message, &ThisClass::memberFxn),

// ---- Windows and controls ----

class CMenu {
public:
    BOOL AppendMenuW(UINT flags, UINT id = 0, const wchar_t* text = nullptr);
};

// Anything that has a message map.
class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;

protected:
    // The first entry for the message in this object's map or its bases' maps.
    const MessageMapEntry* FindMessageEntry(UINT message, WPARAM wParam) const;
};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    BOOL ShowWindow(int command);
    BOOL EnableWindow(BOOL enable = TRUE);
    void SetWindowText(const wchar_t* text);
    std::wstring GetWindowText() const;
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL IsIconic() const;
    int GetDlgCtrlID() const;
    void GetClientRect(RECT* rect) const;
    CWnd* GetDlgItem(int id) const;
    CMenu* GetSystemMenu(BOOL revert);
    HFONT GetFont() const;

    LRESULT SendMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the window's thread, from any thread; FALSE when the window
    // is gone. A message for a window destroyed before it is taken is dropped.
    BOOL PostMessageW(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // WM_TIMER with `id` every `elapse` milliseconds until KillTimer; the id, or 0.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unused = nullptr);
    BOOL KillTimer(UINT_PTR id);
    // Marks the whole window to be painted again.
    void Invalidate(BOOL erase = TRUE);
    // Marks a part of the client area to be painted again: the controls elsewhere are
    // left as they are.
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    // Moves a control within its dialog's client area, or a window on the screen.
    BOOL MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void GetWindowRect(RECT* rect) const;
    // A rectangle on the screen (as GetWindowRect gives it) in this window's client
    // coordinates.
    void ScreenToClient(RECT* rect) const;
    // Routes a message through the message map, then to the default handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The default handling of the message that is being routed.
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<CurrentMessage> messageStack;
};

class CStatic : public CWnd {};
class CButton : public CWnd {
public:
    // BST_CHECKED or BST_UNCHECKED, for a check box (BS_AUTOCHECKBOX).
    int GetCheck() const;
    void SetCheck(int check);
};
class CEdit : public CWnd {};
class CProgressCtrl : public CWnd {};

class CDataExchange {
public:
    explicit CDataExchange(CWnd* dialog) : m_pDlgWnd(dialog) {}
    CWnd* m_pDlgWnd;
};

// Binds `control` to the dialog's control with id `id`.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialogEx : public CWnd {
public:
    explicit CDialogEx(UINT templateId, CWnd* parent = nullptr);
    ~CDialogEx() override;

    // Builds the window from its template, runs it modally until EndDialog, destroys it.
    virtual INT_PTR DoModal();
    // Builds and shows the window without a modal loop (for tests and embedding).
    BOOL CreateModeless();
    void EndDialog(int result);
    void DestroyWindow();
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    static const MessageMap* GetThisMessageMap();
    const MessageMap* GetMessageMap() const override;

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void OnOK();
    virtual void OnCancel();
    void OnPaint();
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Build();
    UINT templateId;
    CWnd* parent;
    std::vector<std::unique_ptr<CWnd>> itemWrappers;
    friend class CWnd;
    friend struct DialogAccess;
};

// The dialog's handle, for the message box and file dialog owners.
CWnd* AfxGetMainWnd();

// ---- The application object ----

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    void SetRegistryKey(const wchar_t* key);
    // The user's settings of this program, kept under the registry key and the
    // application's title (AFX_IDS_APP_TITLE): HKEY_CURRENT_USER\Software\<key>\<title>
    // on Windows, the user's configuration folder on Linux. Before SetRegistryKey
    // nothing is kept: a read gives the default, a write fails.
    std::wstring GetProfileStringW(const wchar_t* section, const wchar_t* entry,
                                   const wchar_t* defaultValue = L"");
    BOOL WriteProfileStringW(const wchar_t* section, const wchar_t* entry, const wchar_t* value);

    DWORD m_dwRestartManagerSupportFlags = 0;
    CWnd* m_pMainWnd = nullptr;

    void OnHelp();

private:
    std::wstring registryKey;
};

constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;
constexpr UINT ID_HELP = 0xE146;

CWinApp* AfxGetApp();

// Windows' dialog fonts are served by metric-compatible free fonts.
void UseDialogFontSubstitutes();

// What every program with windows does before it creates its QApplication: the user's
// locale for 8-bit text and the dialog fonts' substitutes.
void AfxPrepareProcess();

// Starts the user interface and runs the application object: the program's entry.
int AfxWinMain(int argc, char** argv);

// ---- Start-up of the common controls and the visual manager ----

#if !defined(_WIN32)
struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
constexpr DWORD ICC_WIN95_CLASSES = 0xFF;
constexpr DWORD ICC_PROGRESS_CLASS = 0x20;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
#endif

class CMFCVisualManagerWindows {};
struct RuntimeClassTag {
    const char* name;
};
#define RUNTIME_CLASS(cls) (RuntimeClassTag{#cls})
class CMFCVisualManager {
public:
    static void SetDefaultManager(RuntimeClassTag manager);
};
void ControlBarCleanUp();
