/*
 * Gives the engine the folder window's three controls without real widgets behind them: each
 * accessor returns a reference into one Surfaces object, created with the window and kept until
 * its destructor.
 */
#include "Unit2.h"

// Placeholder: empty path text, no folder, no files.
struct TForm2::Surfaces {
    struct Text : review::TextLineSurface {
        std::string text;
        std::string Text() const override { return text; }
        void SetText(std::string t) override { text = std::move(t); }
        bool IsEmpty() const override { return text.empty(); }
    } path;
    struct Dir : review::DirectorySurface {
        std::string Path() const override { return {}; }
    } dir;
    struct Files : review::FileListSurface {
        int Count() const override { return 0; }
        std::string At(int) const override { return {}; }
    } files;
};

TForm2::TForm2(TForm1* mainForm, QWidget* parent) : QWidget(parent), mainForm_(mainForm), surfaces_(new Surfaces) {}
// Surfaces is a complete type only in this file, so the delete must stay here. References handed
// out by the accessors dangle afterwards.
TForm2::~TForm2() { delete surfaces_; }
void TForm2::ShowOrRaise() { show(); raise(); activateWindow(); }
review::TextLineSurface& TForm2::PathText() { return surfaces_->path; }
review::DirectorySurface& TForm2::Directory() { return surfaces_->dir; }
review::FileListSurface& TForm2::FileList() { return surfaces_->files; }
