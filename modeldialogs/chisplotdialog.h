// The live chi-square plot: while a model dialog steps a fit, one point per step, drawn as a
// falling line from the first step's chi-square at the top left.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/dialogtable.h"
#include "platform/devicecontext.h"

class CChisPlotDialog : public platform::CTableDialog {
public:
    // The model dialog passes itself; the plot lives for one fit run.
    explicit CChisPlotDialog(QWidget* parent);
    ~CChisPlotDialog() override;

    // Sets the engine's step counter to 1 and opens the window (caption: the data file name).
    bool CreateModeless();
    // Draws the next point at the engine's current chi-square (nothing while it is exactly 0).
    void PlotPoint();

    // Tests see every drawing call of the plots on this back end as well (null: none).
    static void SetTestBackend(platform::DcBackend* backend);

    // The plot area (static 1961) and the picture drawn on it so far.
    const QImage& Picture() const { return m_picture; }
    int PointCount() const { return m_nPoints; }

    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fXStep = 0.0f;
    float m_fYScale = 0.0f;
    float m_fFirstChiSquare = 0.0f;

protected:
    bool OnInitDialog() override;
    long WindowProc(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;
    void OnCancel() override { DestroyWindow(); }

private:
    void Draw(const std::function<void(platform::DeviceContext&)>& paint);

    QImage m_picture;
    int m_nPoints = 0;
};
