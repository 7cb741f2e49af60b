// soundpack_updater.cpp - the "soundpack updater" thread: every six hours (ten minutes after a failure)
// it takes the pack's lock file and lets the directory updater bring the pack in step with the web host.
//
// The thread is started once and never joined; it ends with the process, and never ends it: a disk
// without room or a pack list that cannot be saved stops the pass, is logged, and is told to the player
// once (xirr_soundpack_tell_player); the session goes on. A pack on the web host larger than the
// updater's limits is fetched as far as they reach, and the player hears of that once too. It shares
// nothing else with the main thread but the debug log and the folder.
//
// The folder is opened without following a link before anything is written in it, and the lock file is
// made through that descriptor: a "soundpack" that is a link is refused, and nothing (no lock file, no
// write probe) is made where it points; the player is told once, since no pass will update it.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "config_dir.h"
#include "debug_log.h"
#include "file_updater.h"
#include "fixed_string.h"
#include "http_web_host.h"
#include "lock_file.h"
#include "regular_file.h"
#include "sound_limits.h"
#include "soundpack.h"
#include "threads.h"

int32_t soundpack_progress_time;

// The player's notices: the hook and its context, installed by the main thread and called by the
// updater's, both under notice_mutex (constant-initialised, never destroyed).
static pthread_mutex_t notice_mutex = PTHREAD_MUTEX_INITIALIZER;
static xirr_soundpack_notice_fn notice_hook;
static void *notice_context;

void xirr_soundpack_set_notice_hook(xirr_soundpack_notice_fn fn, void *context)
{
    pthread_mutex_lock(&notice_mutex);
    notice_hook = fn;
    notice_context = fn ? context : nullptr;
    pthread_mutex_unlock(&notice_mutex);
}

void xirr_soundpack_tell_player(const char *text)
{
    if (!text) return;
    pthread_mutex_lock(&notice_mutex);
    if (notice_hook) notice_hook(notice_context, text);
    pthread_mutex_unlock(&notice_mutex);
}

// Reasons already told to the player in this run (updater thread only).
static int told_no_room;
static int told_save_failed;
static int told_over_limits;
static int told_linked_folder;

// Logs why a pass stopped and tells the player once per reason.
static void report_stop(const mzu_file_updater &updater, const char *folder)
{
    xirr_fixed_string text;
    int *told;
    if (updater.stop_reason == MZU_STOP_NO_ROOM) {
        text.append("The sound pack could not be updated: the disk has no room left for it in '");
        told = &told_no_room;
    } else {
        text.append("The sound pack could not be updated: its list of files could not be saved in '");
        told = &told_save_failed;
    }
    text.append(folder);
    text.append("'. The game goes on; sounds already in the pack still play.");
    XIRR_LOG(1, "%s\n", text.c_str());
    if (*told) return;
    *told = 1;
    xirr_soundpack_tell_player(text.c_str());
}

// 1 when path (trailing "/" ignored) is a symbolic link. The open that refused the folder says ELOOP or
// ENOTDIR for a link, the same as for a file standing there, so the link is looked at itself.
static int is_link(const char *path)
{
    xirr_fixed_string trimmed(path);
    while (trimmed.length > 1 && trimmed.text[trimmed.length - 1] == '/') trimmed.text[--trimmed.length] = 0;
    struct stat st;
    return lstat(trimmed.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A limit cut the pack's list: the updater has logged which, in one line; the player is told once a run.
static void tell_over_limits()
{
    if (told_over_limits) return;
    told_over_limits = 1;
    xirr_soundpack_tell_player("The sound pack on the web host is larger than this client keeps: only part of it was "
                               "fetched. The game goes on; the sounds that were fetched play.");
}

// The pack folder is a link, so no pass ever updates it: the player hears of it once a run, not every
// ten minutes; the log has it every pass.
static void tell_linked_folder(const char *folder)
{
    if (told_linked_folder) return;
    told_linked_folder = 1;
    xirr_fixed_string text;
    text.append("The sound pack could not be updated: its folder '");
    text.append(folder);
    text.append("' is a symbolic link, and the client updates only a real folder (put a folder in its place to "
                "have the pack kept current). The game goes on; sounds already in the pack still play.");
    xirr_soundpack_tell_player(text.c_str());
}

void xirr_soundpack::updater_message(void *user, const char *text)
{
    XIRR_LOG(3, "%s\n", text ? text : "");
}

void xirr_soundpack::updater_file_progress(void *user, int64_t received, int64_t expected) {}

void xirr_soundpack::updater_progress(void *user, double done, double total)
{
    int32_t now = (int32_t)time(nullptr);
    if (now == soundpack_progress_time) return;
    XIRR_LOG(3, "Soundpack %5.1f%% complete.\n", done * 100.0 / (total > 0 ? total : 1.0));
    soundpack_progress_time = now;
}

int32_t xirr_soundpack::updater_pass()
{
    const char *config = xirr_client_get_config_directory();
    xirr_fixed_string folder;
    if (config) {
        folder.append(config);
        folder.append("/soundpack/");
    }
    // Made when missing, then opened without following a link; only then probed and locked.
    int folder_fd = (!config || folder.is_full()) ? -1 : xirr_open_folder_nofollow(folder.c_str(), 1);
    if (folder_fd < 0 && is_link(folder.c_str())) {
        XIRR_LOG(1, "The soundpack folder '%s' is a symbolic link; it must be a real folder. Not updating.\n",
                 folder.c_str());
        tell_linked_folder(folder.c_str());
        return XIRR_UPDATER_RETRY_MS;
    }
    if (folder_fd < 0 || !xirr_create_and_check_writeable_directory(folder.c_str(), 0700, nullptr)) {
        if (folder_fd >= 0) close(folder_fd);
        XIRR_LOG(1, "Unable to create soundpack directory '%s'.\n", folder.c_str());
        return XIRR_UPDATER_RETRY_MS;
    }
    int lock = xirr_lock_file_acquire_at(folder_fd, "download.lck");
    int lock_errno = errno;
    close(folder_fd);
    if (lock < 0) {
        if (lock_errno == EAGAIN) XIRR_LOG(2, "Soundpack update already in progress, doing nothing.\n");
        else XIRR_LOG(1, "Unable to open the lock file '%sdownload.lck', not updating.\n", folder.c_str());
        return XIRR_UPDATER_RETRY_MS;
    }
    xirr_fixed_string manifest_path(folder.c_str()), exclude_path(folder.c_str()), temporary_path(folder.c_str());
    manifest_path.append("update_manifest.lst");
    exclude_path.append("update_exclude.lst");
    temporary_path.append("tmp/update.tmp");

    int failed = 1;
    {
        mzu_file_updater updater;
        updater.verbose = 0;
        updater.callback_user = nullptr;
        updater.message_callback = updater_message;
        updater.max_file_bytes = XIRR_SOUND_FILE_MAX;
        if (!updater.set_destination_directory(folder.c_str())) {
            XIRR_LOG(3, "Unable to access destination directory '%s', aborting update.\n", folder.c_str());
        } else if (temporary_path.is_full() || !updater.set_temporary_file(temporary_path.c_str())) {
            XIRR_LOG(3, "Unable to access temporary download file '%s', aborting update.\n", temporary_path.c_str());
        } else {
            if (!updater.load_manifest(manifest_path.c_str()))
                XIRR_LOG(3, "Error loading manifest file '%s', creating new.\n", manifest_path.c_str());
            updater.load_exclude_list(exclude_path.c_str());
            updater.file_progress_callback = updater_file_progress;
            updater.total_progress_callback = updater_progress;
            soundpack_progress_time = (int32_t)time(nullptr);
            xirr_web_host host;
            xirr_get_web_host(&host);
            xirr_fixed_string host_text;
            if (strchr(host.name, ':')) {  // an IPv6 address keeps its brackets before the port
                host_text.append("[");
                host_text.append(host.name);
                host_text.append("]");
            } else {
                host_text.append(host.name);
            }
            host_text.appendf(":%d", (int)host.port);
            int result = updater.update_from_server(host_text.c_str(), "/soundpack", "file_manifest_audio.txt.gz");
            if (result == MZU_UPDATE_STOPPED) report_stop(updater, folder.c_str());
            if (updater.limit_reached != MZU_LIMIT_NONE) tell_over_limits();
            if (result == MZU_UPDATE_DONE) {
                failed = 0;
                if (updater.update_count != 0)
                    XIRR_LOG(3, "%d/%d files successfully updated.\n", (int)updater.updated_count,
                             (int)updater.update_count);
            }
        }
    }
    int32_t wait;
    if (failed) {
        XIRR_LOG(1, "Soundpack update failed?  Trying again in ten minutes.\n");
        wait = XIRR_UPDATER_RETRY_MS;
    } else {
        XIRR_LOG(3, "Soundpack update success, sleeping six hours.\n");
        wait = XIRR_UPDATER_SUCCESS_MS;
    }
    xirr_lock_file_release(lock);
    return wait;
}

void xirr_soundpack::updater_thread(void *argument)
{
    for (;;) {
        xirr_sleep_ms(XIRR_UPDATER_FIRST_WAIT_MS);
        xirr_sleep_ms(updater_pass());
    }
}

int xirr_soundpack::start_updater()
{
    if (!xirr_thread_create("soundpack updater", updater_thread, nullptr)) {
        XIRR_LOG(1, "Error in xirr_soundpack::start_updater(), unable to create downloader thread.\n");
        return 0;
    }
    return 1;
}
