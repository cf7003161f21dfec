# Lean precompiled headers: only the Qt headers the sources actually use. A precompiled
# <QtWidgets> costs more than it saves on two cores.
set(ORVANE_PCH_CORE
    <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QVariant>
    <QJsonDocument> <QJsonObject> <QJsonArray> <QJsonValue> <QPointer> <QTimer> <QUrl> <QUrlQuery>
    <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest> <QCoroTask> <functional> <memory> <optional>)
set(ORVANE_PCH_UI
    ${ORVANE_PCH_CORE} <QWidget> <QPainter> <QPainterPath> <QColor> <QLabel> <QPushButton> <QLineEdit>
    <QVBoxLayout> <QHBoxLayout> <QVariantAnimation>)

function(orvane_pch target kind)
    if(NOT ORVANE_PCH)
        return()
    endif()
    if(kind STREQUAL "ui")
        target_precompile_headers(${target} PRIVATE ${ORVANE_PCH_UI})
    else()
        target_precompile_headers(${target} PRIVATE ${ORVANE_PCH_CORE})
    endif()
endfunction()
