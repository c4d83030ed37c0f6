#pragma once

#include <QDate>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace trondel {

// A date typed as dd/mm/yyyy with a calendar button. The text may be empty or malformed: the search
// checks it and warns.
class TCampoData : public QWidget {
    Q_OBJECT
public:
    TCampoData(const QString& tituloCalendario, QWidget* parent = nullptr);

    QString Texto() const;
    void DefineTexto(const QString& texto);
    void DefineData(const QDate& data); // rewrites the text in the field's format
    QString TituloCalendario() const { return FTituloCalendario; }

    QLineEdit* Editor() const { return FEditor; }
    QToolButton* Botao() const { return FBotao; }

    static QString Formata(const QDate& data);

public slots:
    void AbreCalendario();

signals:
    // The field lost the focus to something outside it (not to its own calendar).
    void Saiu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FEditor;
    QToolButton* FBotao;
    QString FTituloCalendario;
};

} // namespace trondel
