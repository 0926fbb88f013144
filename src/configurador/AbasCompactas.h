#pragma once
// A page control whose tab titles all stay readable in a fixed-size window: tabs are as
// wide as their titles plus a margin that narrows when the visible tabs would not fit.
#include <QTabWidget>

class AbasCompactas : public QTabWidget {
 public:
  explicit AbasCompactas(QWidget* parent = nullptr);
};
