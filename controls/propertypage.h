#pragma once
// The base of every page of the main sheet and of the single-page container. A page object
// exists from the sheet's start, but its window (its controls) is made only when the page is
// first activated: OnInitDialog runs then, once. Until then the page has no window and the
// sheet passes it no notices.
#include <QSize>
#include <QWidget>

class ISheet;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    // The size of a page in the main sheet, and of a new page.
    static constexpr QSize kPageSize{800, 536};

    explicit CPropertyPage(QWidget* parent = nullptr);

    // Whether the page's window exists.
    bool HasWindow() const { return m_created; }
    // Makes the window once (OnInitDialog); true when it exists afterwards.
    bool CreatePageWindow();

    // Builds the page's controls and loads its values; false leaves the page without a window.
    virtual bool OnInitDialog() { return true; }
    // The page is about to be shown; false refuses the activation.
    virtual bool OnSetActive() { return true; }
    // The page is about to be left; false refuses (the page shows why) and it stays.
    virtual bool OnKillActive() { return true; }
    // The container's OK: the page takes its values; false keeps the container open.
    virtual bool OnApply() { return true; }

    // The sheet that holds the page (none while the page is hosted elsewhere).
    void SetSheet(ISheet* sheet) { m_sheet = sheet; }
    ISheet* GetSheet() const { return m_sheet; }

private:
    bool m_created = false;
    ISheet* m_sheet = nullptr;
};
