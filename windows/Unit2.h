#pragma once

// Placeholder of the folder window: the interface the main window and the
// program's start rely on. The real window replaces the body.

#include "review/review_state.h"

#include <QWidget>

class TForm1;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(TForm1* mainForm, QWidget* parent = nullptr);
    ~TForm2() override;

    // Shows the window without making it modal, or brings it to the front.
    void ShowOrRaise();

    // The controls the engine reads.
    review::TextLineSurface& PathText();
    review::DirectorySurface& Directory();
    review::FileListSurface& FileList();

private:
    struct Surfaces;
    TForm1* mainForm_;
    Surfaces* surfaces_;
};
