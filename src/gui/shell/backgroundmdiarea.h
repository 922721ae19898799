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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tile(bool sideBySide);
    QImage m_picture;
};
