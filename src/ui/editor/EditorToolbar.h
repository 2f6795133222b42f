#pragma once

#include <QMargins>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

// A tool button of the editor's toolbar: image above a small title; tag 1 when selected, which
// shows the cyan image and title.
class ToolBarButton : public QToolButton
{
    Q_OBJECT

public:
    ToolBarButton(const QString& titleKey, const QString& whiteImage, const QString& cyanImage,
                  QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    QString titleKey() const { return m_titleKey; }
    QString imageName() const { return m_tag ? m_cyanImage : m_whiteImage; }
    QColor titleColor() const;
    // Selected: tag 1, cyan title and image; else tag 0, white.
    void setSelectedLook(bool selected);
    // Only the look: the pressed main-face buttons turn cyan without being tools.
    void setCyanLook(bool cyan);
    // The button triggers action and follows it: enabled state, and for a checkable action the
    // selected look. The button's title is the accessible name.
    void bindAction(QAction* action);
    QAction* boundAction() const { return m_action; }

    // Where title and image sit inside the button (left and right swapped in Arabic layouts).
    QMargins titleEdgeInsets() const { return m_titleInsets; }
    QMargins imageEdgeInsets() const { return m_imageInsets; }

    // The widest a titled button grows to fit its title.
    static constexpr int kMaxWidth = 96;

    // 40 × 50, or wider for a long title.
    QSize sizeHint() const override { return minimumSize().expandedTo(QSize(40, 50)); }
    // Whether the title is drawn whole (not elided).
    bool titleFits() const { return fontMetrics().horizontalAdvance(text()) <= width(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_titleKey;
    QString m_whiteImage;
    QString m_cyanImage;
    int m_tag = 0;
    bool m_cyan = false;
    QMargins m_titleInsets;
    QMargins m_imageInsets;
    QPointer<QAction> m_action;
};

// The editor's bottom toolbar: a list of items laid out left to right, a null item being a
// flexible space. The list positions are how the tool actions find each other.
class EditorToolbar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 49;

    explicit EditorToolbar(QWidget* parent = nullptr);
    void setItems(const QList<QWidget*>& items);
    QList<QWidget*> items() const { return m_items; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> m_items;
};
