#pragma once

#include <QImage>
#include <QMdiArea>

// The MDI client area with a picture centred behind the child windows.
class BackgroundMdiArea : public QMdiArea
{
    Q_OBJECT
public:
    explicit BackgroundMdiArea(const QImage &picture, QWidget *parent = nullptr);

    // Side by side (vertical) or one above the other (horizontal), filling the area.
    void tileVertically();
    void tileHorizontally();
    // One over the other, each a title bar lower and to the right, at its own size.
    void cascade();
    // The size a child window asked for when it opened: cascade gives it back.
    static void rememberOwnSize(QMdiSubWindow *window);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tile(bool sideBySide);
    QImage m_picture;
};
