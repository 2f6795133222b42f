<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name></name>
    <message id="smartRemove">
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message id="lineRemove">
        <source>Lines</source>
        <translation>Linien</translation>
    </message>
    <message id="zoom">
        <source>Move</source>
        <translation>Bewegen</translation>
    </message>
    <message id="brush">
        <source>Brush</source>
        <translation>Pinsel</translation>
    </message>
    <message id="eraser">
        <source>Eraser</source>
        <translation>Radierer</translation>
    </message>
    <message id="smartMark">
        <source>Smart</source>
        <translation>Smart</translation>
    </message>
    <message id="straightLineRemove">
        <source>Straight</source>
        <translation>Gerade</translation>
    </message>
    <message id="curveLineRemove">
        <source>Curved</source>
        <translation>Gebogen</translation>
    </message>
    <message id="error">
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message id="confirm">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="alert">
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="TryOtherAlgorithm">
        <source>Not quite right? Tap here for another result.</source>
        <translation>Nicht ganz richtig? Hier tippen für ein anderes Ergebnis.</translation>
    </message>
    <message id="saveToAlbums">
        <source>Save to Photos</source>
        <translation>In Fotos sichern</translation>
    </message>
    <message id="savePhotoSuccessInfo">
        <source>Saved to Photos</source>
        <translation>In Fotos gesichert</translation>
    </message>
    <message id="alertSavePhotoString">
        <source>Your repairs are lost if you leave without saving. Save the photo?</source>
        <translation>Ohne Sichern gehen die Reparaturen verloren. Foto sichern?</translation>
    </message>
    <message id="save">
        <source>Save</source>
        <translation>Sichern</translation>
    </message>
    <message id="notSave">
        <source>Don't save</source>
        <translation>Nicht sichern</translation>
    </message>
    <message id="size">
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message id="deleteOperation">
        <source>Remove the last edit? Its history is deleted and cannot be reopened.</source>
        <translation>Letzte Bearbeitung entfernen? Ihr Verlauf wird gelöscht und kann nicht wieder geöffnet werden.</translation>
    </message>
    <message id="yes">
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message id="no">
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message id="recentEdit">
        <source>Recent edit</source>
        <translation>Letzte Bearbeitung</translation>
    </message>
</context>
</TS>
