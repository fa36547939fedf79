// Moving and deleting the selected entries of list boxes, as the options and project dialogs
// do with their library and extension lists.
#pragma once

class QListWidget;

// Appends the selected entries of source to destination, in their order, then removes them
// from source.
void MoveSelectedItems(QListWidget *source, QListWidget *destination);
void DeleteSelectedItems(QListWidget *list);
