#pragma once

#include <cstddef>
#include <list>

#include "core/Task.h"

// The list of all tasks in tree pre-order: each task's descendants follow it directly, the
// newest child first. The list owns every task that joined it.
class TaskList {
public:
    TaskList() = default;
    // Destroys the tasks still in the list (as KillAll).
    ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // Puts a top-level task at the front. Returns 1, or 0 when the task is null or already
    // in a list (the caller keeps it then).
    int AddFirst(Task* task);
    // Puts a top-level task at the end. Returns 1 or 0 as AddFirst.
    int AddLast(Task* task);
    // One frame: Task::Run of each task from the front (a task that joins behind the running
    // one runs in the same walk), then deletes the tasks that finished.
    void RunAll();
    // Destroys every task, parents before their children, without kills or messages.
    void KillAll();

    size_t Count() const { return tasks_.size(); }

private:
    friend class Task;

    // Inserts `task` in front of `where`; the task records its node.
    void Join(Task* task, TaskNode where);

    std::list<Task*> tasks_;
};

// The one task list of the program.
TaskList& GetTaskList();
