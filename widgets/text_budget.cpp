// text_budget.cpp - the sum of what every text model holds, and the trims that keep it under the ceiling
// (see text_budget.h).
#include "text_budget.h"

#include <pthread.h>

#include "debug_log.h"
#include "text_model.h"

namespace {

// Recursive: a trim inside an enforcement may report the trimmed model's new holdings.
pthread_mutex_t budget_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
xirr_text_model *models = nullptr;   // every model alive, newest first
int64_t total = 0;
int64_t ceiling = XIRR_TEXT_BUDGET_BYTES;
// After an enforcement that could not get under the ceiling (nothing left to cut): the next one waits
// until the sum has grown past this, so a sum stuck above the ceiling costs nothing per append.
int64_t retry_above = 0;
int32_t enforcing = 0;
uint32_t pass_mark = 0;   // marks the models with nothing to give in one enforcement

// The model of the pass's kind that holds the most and has not been asked yet; null when none is left.
xirr_text_model *largest(int yielding)
{
    xirr_text_model *best = nullptr;
    for (xirr_text_model *m = models; m; m = m->budget_next) {
        if ((m->budget_yields != 0) != (yielding != 0) || m->budget_mark == pass_mark) continue;
        if (!best || m->budget_counted > best->budget_counted) best = m;
    }
    return best;
}

// With the budget lock held: the oldest lines go from the models holding the most, yielding ones first,
// until the sum is down to fifteen sixteenths of the ceiling or every model was asked once.
void enforce()
{
    if (enforcing) return;
    enforcing = 1;
    const int64_t before = total;
    const int64_t target = ceiling - ceiling / 16;
    int32_t trimmed = 0;
    pass_mark++;
    // A model that gave something may be asked again for the rest (a cut frees a little less than asked:
    // the line table keeps its size); one that gave nothing, or is busy, is not asked again. The asks are
    // bounded all the same.
    for (int yielding = 1; yielding >= 0 && total > target; yielding--) {
        for (int asks = 0; total > target && asks < 64; asks++) {
            xirr_text_model *m = largest(yielding);
            if (!m) break;
            int64_t after = 0;
            int32_t dropped = m->budget_counted > 0 ? m->give_back(total - target, &after) : 0;
            if (dropped <= 0) {
                m->budget_mark = pass_mark;
                continue;
            }
            total += after - m->budget_counted;
            m->budget_counted = after;
            trimmed++;
        }
    }
    retry_above = total > ceiling ? total + ceiling / 16 : 0;
    XIRR_LOG(1, "The displays' text reached its shared budget of %lld MB: %d cuts of the oldest lines, "
                "%lld MB are held now (%lld MB before).\n",
             (long long)(ceiling >> 20), trimmed, (long long)(total >> 20), (long long)(before >> 20));
    enforcing = 0;
}

}  // namespace

void xirr_text_budget_join(xirr_text_model *m)
{
    pthread_mutex_lock(&budget_lock);
    m->budget_prev = nullptr;
    m->budget_next = models;
    if (models) models->budget_prev = m;
    models = m;
    m->budget_counted = 0;
    pthread_mutex_unlock(&budget_lock);
}

void xirr_text_budget_leave(xirr_text_model *m)
{
    pthread_mutex_lock(&budget_lock);
    if (m->budget_prev)
        m->budget_prev->budget_next = m->budget_next;
    else if (models == m)
        models = m->budget_next;
    if (m->budget_next) m->budget_next->budget_prev = m->budget_prev;
    m->budget_prev = m->budget_next = nullptr;
    total -= m->budget_counted;
    m->budget_counted = 0;
    pthread_mutex_unlock(&budget_lock);
}

void xirr_text_budget_update(xirr_text_model *m, int enforce_now)
{
    int64_t now = m->holding();
    pthread_mutex_lock(&budget_lock);
    total += now - m->budget_counted;
    m->budget_counted = now;
    if (enforce_now && ceiling > 0 && total > ceiling && total > retry_above) enforce();
    pthread_mutex_unlock(&budget_lock);
}

int64_t xirr_text_budget_total()
{
    pthread_mutex_lock(&budget_lock);
    int64_t t = total;
    pthread_mutex_unlock(&budget_lock);
    return t;
}

int64_t xirr_text_budget_ceiling()
{
    pthread_mutex_lock(&budget_lock);
    int64_t c = ceiling;
    pthread_mutex_unlock(&budget_lock);
    return c;
}

int64_t xirr_text_budget_set_ceiling(int64_t bytes)
{
    pthread_mutex_lock(&budget_lock);
    int64_t was = ceiling;
    ceiling = bytes;
    retry_above = 0;
    pthread_mutex_unlock(&budget_lock);
    return was;
}
