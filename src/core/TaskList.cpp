#include "core/TaskList.h"

#include <utility>

TaskList::~TaskList() { KillAll(); }

void TaskList::Join(Task* task, TaskNode where) {
    task->node_ = tasks_.insert(where, task);
    task->list_ = this;
}

int TaskList::AddFirst(Task* task) {
    if (!task || task->list_) return 0;
    Join(task, tasks_.begin());
    return 1;
}

int TaskList::AddLast(Task* task) {
    if (!task || task->list_) return 0;
    Join(task, tasks_.end());
    return 1;
}

void TaskList::RunAll() {
    // The next node is taken only after Run returns, so tasks that join behind the running
    // one are reached in this walk. Nothing is erased until the second walk.
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) (*it)->Run();
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        Task* task = *it;
        if (task->dead_) {
            it = tasks_.erase(it);
            delete task;
        } else {
            ++it;
        }
    }
}

void TaskList::KillAll() {
    std::list<Task*> tasks;
    tasks.swap(tasks_);
    for (Task* task : tasks) delete task;
}
