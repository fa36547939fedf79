// Status panel 3: a small marker that bounces while a tool runs, drawn by the main window.
#pragma once

#include <QWidget>

class TProgressPanel : public QWidget {
    Q_OBJECT
public:
    explicit TProgressPanel(QWidget *parent = nullptr);
    // The marker's left edge in pixels from the panel's left; it moves between -2 and 46.
    void SetPosition(int position, bool visible);
    int Position() const { return m_position; }
    QSize sizeHint() const override { return {50, 16}; }

    // One step of the bouncing marker: 2 pixels, turning once it passes width - 5 or 0 (for
    // the 50-pixel panel it runs between -2 and 46).
    static void Advance(int &position, bool &forward, int width = 50);

    // A red bar this wide and as high as the panel, drawn only while a tool runs.
    static constexpr int BarWidth = 5;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position = 0;
    bool m_visible = false;
};
