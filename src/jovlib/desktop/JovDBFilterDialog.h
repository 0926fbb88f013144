#pragma once
// The grid's filter: the dialog "Filtrar dados" with up to three condition rows, which
// it turns into the filter text of the grid's dataset, keeping the dataset's own filter.
#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "jovlib/desktop/FiltroTexto.h"

class QComboBox;
class QLineEdit;
class QToolButton;
class QFrame;

namespace desktop {

class TJovDBGrid;
class TJovDBFilterDialog;

class TFmDBFilterDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TFmDBFilterDialog(QWidget* parent = nullptr);

  // The condition rows (at most three) and their copy taken when shown.
  std::vector<LinhaFiltro> TbColunas;
  std::vector<LinhaFiltro> TbOri;
  std::vector<std::string> oListColumns;  // field name of each grid column
  QStringList titulosColunas;             // the column drop-down's titles
  TJovDBFilterDialog* oDBFilter = nullptr;

  // Before showing: copies the rows, fills the columns when empty, lays out the rows.
  void Prepara();
  void AdicionaLinha();
  void RemoveLinha(int linha);
  // Builds and applies the filter; answers false (form stays open) on a message.
  bool Confirma();
  void Cancela();
  void MostraLinhas();

  void reject() override;

 private:
  struct Painel {
    QFrame* frame;
    QComboBox* condicao;
    QComboBox* coluna;
    QComboBox* operador;
    QLineEdit* valor;
    QToolButton* adiciona;
    QToolButton* remove;
  };
  Painel CriaPainel(int linha);
  LinhaFiltro& Linha(int linha);
  void LePainel(int linha);

  std::vector<Painel> paineis_;
  bool mostrando_ = false;
};

class TJovDBFilterDialog : public QObject {
  Q_OBJECT

 public:
  explicit TJovDBFilterDialog(QObject* parent = nullptr);
  ~TJovDBFilterDialog() override;

  TJovDBGrid* DBGrid() const { return FDBGrid; }
  void SetDBGrid(TJovDBGrid* grid) { FDBGrid = grid; }
  // The complete filter text applied last; empty when none.
  const std::string& Colunas() const { return FColunas; }
  // "*" + field name + "*" for every condition applied last.
  const std::vector<std::string>& Campos() const { return FCampos; }
  bool TemCampo(const std::string& campo) const;

  TFmDBFilterDialog* Form();
  // Shows the dialog modally; true when confirmed.
  bool Execute();
  // Forgets the conditions and switches the dataset's filter off.
  void EmptyFilter();

 private:
  friend class TFmDBFilterDialog;
  QPointer<TJovDBGrid> FDBGrid;
  QPointer<TFmDBFilterDialog> FmFiltro;
  std::string FColunas;
  std::vector<std::string> FCampos;
};

}  // namespace desktop
