// A main window for one test: its own settings root, scripted dialogs and an editor factory,
// all taken down again so the next test starts clean.
#pragma once

#include "app/mainform.h"
#include "editor/editorfactory.h"
#include "scripteddialogs.h"
#include "settings/feconfig.h"
#include "testroot.h"

#include <memory>

struct TMainFormFixture {
    TTestRoot root;
    TScriptedDialogs dialogs;
    std::shared_ptr<TEditorFactory> factory = TEditorFactory::Install();
    std::unique_ptr<TMainForm> form;
    explicit TMainFormFixture(const QStringList &args = {"quorvant-studio"})
    {
        form = std::make_unique<TMainForm>(args);
        form->config()->splashEnabled = false;
    }
    ~TMainFormFixture()
    {
        form.reset();
        AppSlots::ClearAll();
    }
    // The deferred start-up, as the first activation runs it, with the opening of a project
    // it began carried to its end (the event loop would bring the rest piece by piece).
    void Start()
    {
        form->show();
        form->ApplicationEventsActivate();
        form->FinishOpening();
    }
};
