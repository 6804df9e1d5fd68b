// Linked into every test program that paints with Qt: before a test forks into a network
// namespace, Qt's global thread pool is emptied. Qt scales and draws large pictures on that
// pool; a pool that had threads at the fork waits in the child for threads that do not exist
// there, and the child's painting never ends.
#include <QThreadPool>

extern "C" void corvel_before_fork() {
    QThreadPool::globalInstance()->waitForDone();
}
