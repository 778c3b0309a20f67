// New task, clone and edit through the task edit dialog.
#include "htmlview/html_view.h"
#include "shared/datetime.h"
#include "shared/todo_global.h"
#include "store/todo_db.h"
#include "tasks/tagged_menu.h"
#include "tasks/task_host.h"
#include "tasks/task_operations.h"
#include "tasks/todo_taskeditform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Removes the date picker's lower bound when the dialog closes, also by an error.
struct LowerBoundGuard {
    TFormTaskEdit& form;
    ~LowerBoundGuard() { form.SetCompleteByLowerBound(0); }
};

} // namespace

// The current record number is saved before FillCategoryList and put back afterwards, but only
// while it is still between 1 and the record count. This way callers that set a record before
// filling the dialog keep their place in the table.
void TaskOperations::FillTaskEditCatagories()
{
    TaskTable& table = FHost.taskTable();
    const int recNo = table.RecNo();
    QStringList categories;
    FillCategoryList(table, categories);
    if (recNo >= 1 && recNo <= table.RecordCount())
        table.SetRecNo(recNo);
    FormTaskEdit->SetCategoryList(categories);
}

// cloneFromRec is -1 for a blank task, or else the record index to copy the fields from. Either
// way a new record is appended on OK, and the rebuilt page makes the new task its current row
// group.
void TaskOperations::NewTaskItem(int cloneFromRec)
{
    TaskTable& table = FHost.taskTable();
    // "New Task..." does nothing while no list is open.
    if (cloneFromRec == -1 && !table.Active())
        return;
    // The index is checked before the dialog or the table is touched.
    if (cloneFromRec != -1)
        CheckRecIndex(cloneFromRec);

    TFormTaskEdit& form = *FormTaskEdit;
    FillTaskEditCatagories();
    form.eDetails->setFont(QFont(DisplayFontName, DisplayFontSize));
    const double today = Today();
    if (cloneFromRec == -1) {
        form.eTitle->setText(QStringLiteral("New Task"));
        form.eCategory->setEditText(QString());
        // The default deadline is one week from today.
        form.SetCompleteBy(today + 7);
        form.SetDetails(QString());
        form.SetPriority(1);
        // The deadline box keeps the state of the dialog's last use.
    } else {
        table.SetRecNo(cloneFromRec);
        form.eTitle->setText(table.AsString(TaskField::Title));
        form.eCategory->setEditText(table.AsString(TaskField::Category));
        double deadline = table.AsDateTime(TaskField::CompleteBy);
        if (deadline == NullDate) {
            form.SetCompleteBy(today + 7);
            form.eUseCompleteBy->setChecked(false);
        } else {
            // A copied deadline that has passed moves to a week from today, because the picker's
            // lower bound set below is today.
            if (today > deadline)
                deadline = today + 7;
            form.SetCompleteBy(deadline);
            form.eUseCompleteBy->setChecked(true);
        }
        form.SetDetails(table.AsString(TaskField::Details));
        form.SetPriority(static_cast<int>(table.AsInteger(TaskField::Priority)));
    }
    form.eTitle->setFocus();
    form.eTitle->selectAll();

    bool ok = false;
    {
        // The guard exists before the bound is set, so the bound is removed however ShowModal
        // ends.
        LowerBoundGuard guard{form};
        form.SetCompleteByLowerBound(today);
        ok = form.ShowModal();
    }
    if (!ok)
        return;

    const TaskEditValues values = form.ReadValues();
    const double created = Now();
    AppendTask(table, values.title, values.category, created, values.deadline, values.priority,
               values.details);
    const quint64 newTask = table.RecordId();
    // A new task is uncompleted, so the Completed tab gives way to Uncompleted. On any other tab
    // the page is rebuilt with its action buttons.
    if (FHost.TaskViewFilter() == tvfCompleted)
        FHost.SetTaskViewFilter(tvfUncompleted);
    else
        FHost.LoadTaskView(false);
    // The new task is the one to act on next; the page still starts at the top.
    FHost.taskViewer().setCurrentRowGroupKey(newTask);
}

// Fills the dialog from the record at recIndex. On OK it writes the values back through UpdateTask
// with the old Created time, tells the host which record changed, and reloads through
// ReloadKeepingPosition.
void TaskOperations::EditTaskItem(int recIndex)
{
    CheckRecIndex(recIndex);
    TaskTable& table = FHost.taskTable();
    TFormTaskEdit& form = *FormTaskEdit;
    FillTaskEditCatagories();
    form.eDetails->setFont(QFont(DisplayFontName, DisplayFontSize));

    table.SetRecNo(recIndex);
    form.eTitle->setText(table.AsString(TaskField::Title));
    form.eCategory->setEditText(table.AsString(TaskField::Category));
    // created is read here and passed unchanged to UpdateTask, so an edit never changes it.
    const double created = table.AsDateTime(TaskField::Created);
    const double deadline = table.AsDateTime(TaskField::CompleteBy);
    if (deadline != NullDate) {
        form.eUseCompleteBy->setChecked(true);
        form.SetCompleteBy(deadline);
    } else {
        form.eUseCompleteBy->setChecked(false);
        // The picker still shows a date, a week ahead, while the deadline box is unchecked.
        form.SetCompleteBy(Today() + 7);
    }
    form.SetDetails(table.AsString(TaskField::Details));
    form.SetPriority(static_cast<int>(table.AsInteger(TaskField::Priority)));
    form.eDetails->setFocus();

    // No lower bound: any date, past ones included, can be chosen.
    form.SetCompleteByLowerBound(0);
    if (!form.ShowModal())
        return;

    const TaskEditValues values = form.ReadValues();
    // The record is selected again after the dialog, so the id and the update both act on recIndex
    // whatever became current meanwhile.
    table.SetRecNo(recIndex);
    const quint64 edited = table.RecordId(); // its place in the order may change
    UpdateTask(table, recIndex, values.title, values.category, created, values.deadline,
               values.priority, values.details);
    FHost.TaskEdited(edited);
    ReloadKeepingPosition();
}

void TaskOperations::CloneThisTask1Click()
{
    // Clones from the record index held in PopupMenuMore's Tag; a Tag of -1 would give a blank new
    // task instead.
    NewTaskItem(PopupMenuMore->Tag);
}
