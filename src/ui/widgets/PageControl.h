#pragma once

#include <QWidget>

// The dots under the pages: shows and selects the current page.
class PageControl : public QWidget
{
    Q_OBJECT

public:
    explicit PageControl(QWidget* parent = nullptr);
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);
    QSize sizeForNumberOfPages(int pages) const { return QSize(pages * 16, 20); }

signals:
    // A dot was clicked (the user chose a page).
    void valueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int m_pages = 0;
    int m_current = 0;
};
