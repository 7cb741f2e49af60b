// text_budget.h - one memory budget for the text of every display: the main window, each popup window,
// each channel, and the text a diversion gathers before it is shown.
//
// Each display keeps its own caps (text_model.h: lines and bytes of text; beyond either its oldest lines
// go). On top of them the bytes every text model holds (its stored text, its line table and the pieces of
// its laid-out lines) are summed here, and the sum has a ceiling, XIRR_TEXT_BUDGET_BYTES. When an append
// takes the sum past it, the oldest lines go from the models that hold the most: the ones that yield
// (popups, channels, diversions) first, largest first, and a model that does not yield (the main window)
// only when those have nothing left to give. Trimming goes down to fifteen sixteenths of the ceiling, so
// it happens once per sixteenth of the ceiling of new text, never per line; a model that was trimmed
// repaints and its owner's scroll position follows (xirr_text_owner::lines_trimmed).
//
// Why 512 MB: the main window at its own caps holds about 320 MB (256 MB of text, its line table and the
// pieces of a million lines), which leaves about 190 MB for popups and channels together (six channels at
// their caps) and keeps the whole client well under a gigabyte beside the toolkit. Hostile text of tiny
// coloured runs, whose pieces outweigh its bytes, is held to the same sum.
//
// Every text model joins on construction and leaves on destruction. The sum and the list are guarded by
// one lock; a model is trimmed only under its own text mutex, taken without waiting (a model busy on
// another thread is passed over), so the budget never waits on a model while holding its lock.
#pragma once

#include <cstdint>

class xirr_text_model;

#define XIRR_TEXT_BUDGET_BYTES ((int64_t)512 << 20)
// A model reports its holdings when they moved this far since its last report (and on every clear,
// relayout and trim), so appends do not take the budget's lock: the sum is right to within this much a
// model.
#define XIRR_TEXT_BUDGET_STEP ((int64_t)64 << 10)

// The budget's side of a text model (its fields in xirr_text_model; the model calls these).
void xirr_text_budget_join(xirr_text_model *model);
void xirr_text_budget_leave(xirr_text_model *model);
// The model's holdings changed: the sum follows. With enforce 1 (an append), a sum past the ceiling
// trims as above before this returns. Called with the model's text mutex held, on the thread that
// appends to it (displays are made, fed and destroyed on the main thread).
void xirr_text_budget_update(xirr_text_model *model, int enforce);

// The bytes all text models hold now, and the ceiling.
int64_t xirr_text_budget_total();
int64_t xirr_text_budget_ceiling();
// Sets the ceiling (tests); 0 or less means none. Returns the previous one.
int64_t xirr_text_budget_set_ceiling(int64_t bytes);
