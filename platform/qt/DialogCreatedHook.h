#pragma once
// One function that sees every dialog's controls as soon as its window is
// created (modal or modeless, pages included), before OnInitDialog runs. The
// application puts what all its windows share there (their tooltips) without
// this layer knowing of them.
class CDialog;

using DialogCreatedHook = void (*)(CDialog& dialog);

inline DialogCreatedHook& DialogCreatedHookSlot()
{
    static DialogCreatedHook hook = nullptr;
    return hook;
}

// Returns the hook it replaces (null: none), so that a test can put it back.
inline DialogCreatedHook SetDialogCreatedHook(DialogCreatedHook hook)
{
    const DialogCreatedHook previous = DialogCreatedHookSlot();
    DialogCreatedHookSlot() = hook;
    return previous;
}

inline void RunDialogCreatedHook(CDialog& dialog)
{
    if (const DialogCreatedHook hook = DialogCreatedHookSlot())
        hook(dialog);
}
