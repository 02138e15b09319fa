; The Windows installer of Tarnbook: for the current user only, without administrator rights.
; The program goes to the user's own program folder. The working folder, where the program
; keeps settings.ini, the lists and the staff base, is Documents\Tarnbook, which the Start-menu
; shortcut starts in. The example base and list are put there only when the folder has none;
; the uninstaller leaves that folder as it is.
;
; The installer writes into the program folder the list of the files it put there
; (installed-files.txt). An upgrade removes exactly the files that the installed version's list
; names, and the uninstaller exactly those of its own list: whatever else lies in the program
; folder (a list the player saved there, say) stays. An install of a version from before the
; list is taken to hold the files that version shipped (EarlierProgramFiles below), and no
; other file of its folder is touched either.
;
; An upgrade first moves the installed version's files aside into <program folder>.previous,
; then writes the new version's list and files; the old files go only once the new version is
; whole. A file that cannot be written (AllowSkipFiles off) fails the install, which then
; removes what it wrote and puts the earlier version back, and exits with a code other than 0.
; An upgrade interrupted halfway (the power went off) leaves the .previous folder behind: the
; next run of the installer puts the earlier version back first and then upgrades it, so that
; it can always be run again. This holds as well for the folder an installer from before the
; list leaves (the whole program folder renamed .previous, a half-filled new one beside it).
;
; Nothing is changed while Tarnbook runs from the program folder: the installer and the
; uninstaller ask to close it first, and in silent mode (/S) stop with exit code 2.
;
;   makensis -INPUTCHARSET UTF8 -DVERSION=x.y.z -DSTAGE=folder -DFILES_NSH=file.nsh
;            -DICON=file.ico -DOUTFILE=setup.exe tarnbook.nsi
; STAGE is the portable folder that scripts/windows.sh makes; FILES_NSH, made with it, holds
; the macros InstallProgramFiles (the File commands of the program files) and
; ProgramFileNames DO (DO inserted once for each program file's name, relative to the program
; folder, with backslashes).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A program file that cannot be written stops the install instead of being skipped.
AllowSkipFiles off

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "${FILES_NSH}"

!define PRODUCT "Tarnbook"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnbook"
; The list of the program's files in the program folder.
!define LIST "installed-files.txt"
; In <program folder>.previous during an upgrade from a version without a list: the files that
; version shipped, which are what is moved there.
!define EARLIER_LIST "earlier-files.txt"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка ${PRODUCT}"
VIAddVersionKey /LANG=1049 "CompanyName" "Tarnbook developers"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Tarnbook developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartFromWorkingFolder
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckChosenFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; The program files of the versions before the installer kept its list: what their installer
; put into the program folder. Only these are removed from such an install.
!macro EarlierProgramFiles do
    !insertmacro ${do} "tarnbook.exe"
    !insertmacro ${do} "Qt6Core.dll"
    !insertmacro ${do} "Qt6Gui.dll"
    !insertmacro ${do} "Qt6Network.dll"
    !insertmacro ${do} "Qt6Widgets.dll"
    !insertmacro ${do} "libgcc_s_seh-1.dll"
    !insertmacro ${do} "libstdc++-6.dll"
    !insertmacro ${do} "libwinpthread-1.dll"
    !insertmacro ${do} "platforms\qwindows.dll"
    !insertmacro ${do} "styles\qmodernwindowsstyle.dll"
    !insertmacro ${do} "translations\qtbase_ru.qm"
    !insertmacro ${do} "README.txt"
    !insertmacro ${do} "uninstall.exe"
!macroend

Var WorkingFolder
; <program folder>.previous: where an upgrade keeps the installed version's files until the new
; one is whole.
Var Previous
; How far this run got: "" (nothing changed yet), "aside" (the installed version's files are
; being moved to $Previous), "writing" (this version's list and files are being written),
; "whole" (this version is in place).
Var Phase
; The list of the version installed before this run, or empty for a new install.
Var InstalledList
; The uninstaller's list.
Var UninstallList

; One pass over a list of program files (ForEachListed): the list, the folder its names are
; relative to, the folder to move them to, the step called for each name, the name at hand, and
; the first name the step stopped at.
Var ListFile
Var ListFolder
Var ListTarget
Var ListStep
Var ListName
Var ListProblem
Var ListHandle
Var ListWide
; Scratch of the list functions.
Var Walk
Var Char
Var Index
Var Length
Var Matched

; ---- lists of program files ---------------------------------------------------------------

!macro WriteListName name
    FileWriteUTF16LE $ListHandle "${name}$\r$\n"
!macroend

; Writes the names that the macro NAMES gives to FILE (UTF-16 with its mark, as Notepad reads
; it), after a comment line; the error flag is set when that fails.
!macro WriteList file names comment
    ClearErrors
    FileOpen $ListHandle "${file}" w
    ${IfNot} ${Errors}
        FileWriteWord $ListHandle 0xFEFF
        FileWriteUTF16LE $ListHandle "; ${comment}$\r$\n"
        !insertmacro ${names} WriteListName
        !if "${names}" == "ProgramFileNames"
            FileWriteUTF16LE $ListHandle "uninstall.exe$\r$\n"
        !endif
        FileClose $ListHandle
    ${Else}
        ; Testing the flag cleared it.
        SetErrors
    ${EndIf}
!macroend

!macro ListFunctions un
; $ListName as read from a list: the line's end taken off, and emptied when it is a comment or
; no plain name of a file below the program folder (a drive, a wildcard, a step up with "..", a
; leading backslash): such a line names nothing to remove.
Function ${un}CleanListedName
    ${Do}
        StrCpy $Char $ListName 1 -1
        ${If} $Char == "$\r"
        ${OrIf} $Char == "$\n"
            StrCpy $ListName $ListName -1
        ${Else}
            ${Break}
        ${EndIf}
    ${Loop}
    StrCpy $Char $ListName 1
    ${If} $Char == ";"
    ${OrIf} $Char == "\"
    ${OrIf} $Char == " "
        StrCpy $ListName ""
    ${EndIf}
    StrLen $Length $ListName
    StrCpy $Index 0
    ${DoWhile} $Index < $Length
        StrCpy $Char $ListName 1 $Index
        ${Select} $Char
            ${Case5} ":" "*" "?" "<" ">"
                StrCpy $ListName ""
            ${Case3} "|" "/" '"'
                StrCpy $ListName ""
            ${Case} "."
                IntOp $Walk $Index + 1
                StrCpy $Char $ListName 1 $Walk
                ${If} $Char == "."
                    StrCpy $ListName ""
                ${EndIf}
        ${EndSelect}
        IntOp $Index $Index + 1
    ${Loop}
FunctionEnd

; $Walk: the folder part of the name in $Walk ("platforms\qwindows.dll" gives "platforms"), or
; empty for a name in the program folder itself.
Function ${un}ParentOf
    StrLen $Index $Walk
    ${Do}
        IntOp $Index $Index - 1
        ${If} $Index < 1
            StrCpy $Walk ""
            ${Break}
        ${EndIf}
        StrCpy $Char $Walk 1 $Index
        ${If} $Char == "\"
            StrCpy $Walk $Walk $Index
            ${Break}
        ${EndIf}
    ${Loop}
FunctionEnd

; The folders of $ListName below $ListFolder that are empty now: removed, innermost first.
Function ${un}RemoveEmptyParents
    StrCpy $Walk $ListName
    ${Do}
        Call ${un}ParentOf
        ${If} $Walk == ""
            ${Break}
        ${EndIf}
        RMDir "$ListFolder\$Walk"
    ${Loop}
FunctionEnd

; Calls $ListStep for each name in $ListFile, until a step sets $ListProblem. A list that
; cannot be read names nothing. The list is UTF-16 with its mark as this installer writes it,
; else read as ANSI text (after an edit in Notepad).
Function ${un}ForEachListed
    StrCpy $ListProblem ""
    ClearErrors
    FileOpen $ListHandle "$ListFile" r
    ${If} ${Errors}
        Return
    ${EndIf}
    StrCpy $ListWide 0
    FileReadWord $ListHandle $Char
    ${If} $Char = 0xFEFF
        StrCpy $ListWide 1
    ${Else}
        FileSeek $ListHandle 0 SET
    ${EndIf}
    ${Do}
        ClearErrors
        ${If} $ListWide = 1
            FileReadUTF16LE $ListHandle $ListName
        ${Else}
            FileRead $ListHandle $ListName
        ${EndIf}
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        Call ${un}CleanListedName
        ${If} $ListName != ""
            Call $ListStep
            ${If} $ListProblem != ""
                ${Break}
            ${EndIf}
        ${EndIf}
    ${Loop}
    FileClose $ListHandle
FunctionEnd

; Steps. A listed name that is a folder is no program file: every step passes it by.

; The file is there and cannot be opened for writing: Windows refuses that for a running
; program and the libraries it has loaded.
Function ${un}StepInUse
    ${If} ${FileExists} "$ListFolder\$ListName"
    ${AndIfNot} ${FileExists} "$ListFolder\$ListName\*.*"
        ClearErrors
        FileOpen $Char "$ListFolder\$ListName" a
        ${If} ${Errors}
            StrCpy $ListProblem $ListName
        ${Else}
            FileClose $Char
        ${EndIf}
    ${EndIf}
FunctionEnd

Function ${un}StepDelete
    ${If} ${FileExists} "$ListFolder\$ListName"
    ${AndIfNot} ${FileExists} "$ListFolder\$ListName\*.*"
        Delete "$ListFolder\$ListName"
        Call ${un}RemoveEmptyParents
    ${EndIf}
FunctionEnd

; The file is still there.
Function ${un}StepLeft
    ${If} ${FileExists} "$ListFolder\$ListName"
    ${AndIfNot} ${FileExists} "$ListFolder\$ListName\*.*"
        StrCpy $ListProblem $ListName
    ${EndIf}
FunctionEnd

; $R0: the first file of $ListFile in $ListFolder that is in use, or empty; the program itself
; is checked first.
Function ${un}FindFileInUse
    StrCpy $ListName "tarnbook.exe"
    StrCpy $ListProblem ""
    Call ${un}StepInUse
    ${If} $ListProblem == ""
        GetFunctionAddress $ListStep ${un}StepInUse
        Call ${un}ForEachListed
    ${EndIf}
    StrCpy $R0 $ListProblem
FunctionEnd
!macroend
!insertmacro ListFunctions ""
!insertmacro ListFunctions "un."

; Asks the player to close Tarnbook while it runs from the program folder (a file of the list
; in use); silently, or when the player declines, stops with exit code 2 before anything is
; changed.
!macro WaitUntilClosed un list what
    ${Do}
        StrCpy $ListFile "${list}"
        StrCpy $ListFolder "$INSTDIR"
        Call ${un}FindFileInUse
        ${If} $R0 == ""
            ${Break}
        ${EndIf}
        ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Tarnbook запущен из папки $INSTDIR (занят файл $R0). Закройте программу и нажмите «Повтор», чтобы ${what} её, или «Отмена», чтобы ничего не менять." /SD IDCANCEL IDRETRY`
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${Loop}
!macroend

; ---- the installer ------------------------------------------------------------------------

Function .onInit
    SetShellVarContext current
FunctionEnd

Function StartFromWorkingFolder
    SetOutPath "$DOCUMENTS\${PRODUCT}"
    Exec '"$INSTDIR\tarnbook.exe"'
FunctionEnd

; Moves $ListFolder\$ListName to $ListTarget, never over a file there; the folders it leaves
; empty go.
Function StepMove
    ${If} ${FileExists} "$ListFolder\$ListName"
    ${AndIfNot} ${FileExists} "$ListFolder\$ListName\*.*"
        StrCpy $Walk $ListName
        Call ParentOf
        ${If} $Walk != ""
            CreateDirectory "$ListTarget\$Walk"
        ${EndIf}
        ClearErrors
        Rename "$ListFolder\$ListName" "$ListTarget\$ListName"
        ${If} ${Errors}
            StrCpy $ListProblem $ListName
        ${Else}
            Call RemoveEmptyParents
        ${EndIf}
    ${EndIf}
FunctionEnd

; A file (not a folder) lies where this version puts one of its files: one that no list names,
; so the player's, which the install must not overwrite.
Function StepTaken
    ${If} ${FileExists} "$ListFolder\$ListName"
    ${AndIfNot} ${FileExists} "$ListFolder\$ListName\*.*"
        StrCpy $ListProblem $ListName
    ${EndIf}
FunctionEnd

!macro MatchListedName name
    ${If} $Walk == "${name}"
        StrCpy $Matched 1
    ${EndIf}
!macroend

; A Locate callback over the program folder: stops at the first file that is none of the
; earlier version's, which it leaves in $ListProblem.
Function FindOtherThanEarlier
    StrLen $Index "$INSTDIR\"
    StrCpy $Walk $R9 "" $Index
    StrCpy $Matched 0
    !insertmacro EarlierProgramFiles MatchListedName
    ${If} $Matched = 0
        StrCpy $ListProblem $Walk
        Push "StopLocate"
    ${Else}
        Push ""
    ${EndIf}
FunctionEnd

; A Locate callback: stops at the first file, which it leaves in $ListProblem, but for a list
; being written into $Previous.
Function FindAnyFile
    ${If} $R9 == "$Previous\${EARLIER_LIST}.new"
    ${OrIf} $R9 == "$Previous\${LIST}.new"
        Push ""
    ${Else}
        StrCpy $ListProblem $R9
        Push "StopLocate"
    ${EndIf}
FunctionEnd

; $Previous with no file left in it (its emptied folders, a list being written) is removed.
; $R0: why it stays, or empty.
Function RemoveEmptyPrevious
    StrCpy $R0 ""
    ${IfNot} ${FileExists} "$Previous\*.*"
        Return
    ${EndIf}
    StrCpy $ListProblem ""
    ${Locate} "$Previous" "/L=F /M=*.* /G=1" FindAnyFile
    ${If} $ListProblem != ""
        StrCpy $R0 "В папке $Previous, оставшейся от прерванного обновления, лежит файл, который программа туда не клала: $ListProblem. Перенесите его и запустите установку снова."
        Return
    ${EndIf}
    Delete "$Previous\${EARLIER_LIST}.new"
    Delete "$Previous\${LIST}.new"
    ; Folders only by now.
    RMDir /r "$Previous"
FunctionEnd

; Undoes an upgrade that stopped halfway, by this run or an earlier one: the new version's
; files that its list (written before them) names go, and the earlier version's files come
; back from $Previous, its list last. $R0: why that could not be finished, or empty.
Function PutPreviousBack
    StrCpy $R0 ""
    ${If} ${FileExists} "$INSTDIR\${LIST}"
        StrCpy $ListFile "$INSTDIR\${LIST}"
        StrCpy $ListFolder "$INSTDIR"
        GetFunctionAddress $ListStep StepDelete
        Call ForEachListed
        GetFunctionAddress $ListStep StepLeft
        Call ForEachListed
        ${If} $ListProblem != ""
            StrCpy $R0 "Не удалось убрать файл $INSTDIR\$ListProblem незаконченной установки. Закройте то, что его держит, и запустите установку снова."
            Return
        ${EndIf}
        Delete "$INSTDIR\${LIST}"
    ${EndIf}
    Delete "$INSTDIR\${LIST}.new"
    StrCpy $ListFile ""
    ${If} ${FileExists} "$Previous\${LIST}"
        StrCpy $ListFile "$Previous\${LIST}"
    ${ElseIf} ${FileExists} "$Previous\${EARLIER_LIST}"
        StrCpy $ListFile "$Previous\${EARLIER_LIST}"
    ${EndIf}
    ${If} $ListFile != ""
        StrCpy $ListFolder "$Previous"
        StrCpy $ListTarget "$INSTDIR"
        GetFunctionAddress $ListStep StepMove
        Call ForEachListed
        ${If} $ListProblem != ""
            StrCpy $R0 "Не удалось вернуть файл $ListProblem из $Previous в $INSTDIR: там уже лежит файл с этим именем или его держит другая программа. Разберитесь с ним и запустите установку снова."
            Return
        ${EndIf}
        ${If} $ListFile == "$Previous\${LIST}"
            ClearErrors
            Rename "$Previous\${LIST}" "$INSTDIR\${LIST}"
            ${If} ${Errors}
                StrCpy $R0 "Не удалось вернуть список файлов программы из $Previous в $INSTDIR. Запустите установку снова."
                Return
            ${EndIf}
        ${Else}
            ; The earlier version had no list of its own: it gets none back.
            Delete "$Previous\${EARLIER_LIST}"
        ${EndIf}
    ${EndIf}
    Call RemoveEmptyPrevious
FunctionEnd

; An upgrade by an installer from before the list that stopped halfway: it had renamed the
; whole program folder to $Previous (the player's files with it) and written some of its files
; into a new $INSTDIR. Those files go (only when the folder holds nothing else), and $Previous
; becomes the program folder again. $R0: why not, or empty.
Function PutEarlierFolderBack
    StrCpy $R0 ""
    ${If} ${FileExists} "$INSTDIR\*.*"
        StrCpy $ListProblem ""
        ${Locate} "$INSTDIR" "/L=F /M=*.* /G=1" FindOtherThanEarlier
        ${If} $ListProblem != ""
            StrCpy $R0 "Прошлое обновление было прервано: прежняя папка программы лежит в $Previous, а в $INSTDIR есть файл $ListProblem, которого установщик туда не клал. Перенесите свои файлы из $INSTDIR и запустите установку снова."
            Return
        ${EndIf}
        StrCpy $ListFile "$PLUGINSDIR\${EARLIER_LIST}"
        StrCpy $ListFolder "$INSTDIR"
        GetFunctionAddress $ListStep StepDelete
        Call ForEachListed
        ; Folders only by now, some perhaps made before their first file was written.
        StrCpy $ListProblem ""
        ${Locate} "$INSTDIR" "/L=F /M=*.* /G=1" FindAnyFile
        ${If} $ListProblem == ""
            RMDir /r "$INSTDIR"
        ${EndIf}
        ${If} ${FileExists} "$INSTDIR\*.*"
            StrCpy $R0 "Не удалось убрать папку $INSTDIR незаконченной установки. Закройте то, что держит её файлы, и запустите установку снова."
            Return
        ${EndIf}
    ${ElseIf} ${FileExists} "$INSTDIR"
        StrCpy $R0 "$INSTDIR — это файл, а не папка."
        Return
    ${EndIf}
    ClearErrors
    Rename "$Previous" "$INSTDIR"
    ${If} ${Errors}
        StrCpy $R0 "Не удалось вернуть папку $Previous на место $INSTDIR. Закройте то, что держит её файлы, и запустите установку снова."
    ${EndIf}
FunctionEnd

; $Previous left by an upgrade that stopped halfway: the earlier version is put back, so that
; this run upgrades a whole install. $R0: why that could not be done, or empty.
Function FinishInterruptedUpgrade
    StrCpy $R0 ""
    ${IfNot} ${FileExists} "$Previous\*.*"
        Return
    ${EndIf}
    ${If} ${FileExists} "$Previous\${LIST}"
    ${OrIf} ${FileExists} "$Previous\${EARLIER_LIST}"
        Call PutPreviousBack
        Return
    ${EndIf}
    ; Without a list: stopped before the first file was moved (nothing but folders there), or
    ; left by an installer from before the list.
    StrCpy $ListProblem ""
    ${Locate} "$Previous" "/L=F /M=*.* /G=1" FindAnyFile
    ${If} $ListProblem == ""
        Call RemoveEmptyPrevious
    ${Else}
        Call PutEarlierFolderBack
    ${EndIf}
FunctionEnd

; $R0: why the program cannot go to $INSTDIR, or empty. The folder must be new, empty, an
; install of Tarnbook (with its list, or from before the list: its program and uninstaller), or
; the default program folder. Other files there are the player's and stay; another folder that
; holds files is refused.
Function FolderProblem
    StrCpy $R0 ""
    ${IfNot} ${FileExists} "$INSTDIR\*.*"
        ${If} ${FileExists} "$INSTDIR"
            StrCpy $R0 "$INSTDIR — это файл, а не папка."
        ${EndIf}
        Return
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\${LIST}"
        Return
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\tarnbook.exe"
    ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
        Return
    ${EndIf}
    ; An upgrade that stopped halfway, which the install finishes.
    ${If} ${FileExists} "$INSTDIR.previous\*.*"
        Return
    ${EndIf}
    ; The program's own folder among the user's programs, where an uninstall leaves the files
    ; the player put there.
    ${If} $INSTDIR == "$LOCALAPPDATA\Programs\${PRODUCT}"
        Return
    ${EndIf}
    FindFirst $R1 $R2 "$INSTDIR\*.*"
    ${DoWhile} $R2 != ""
        ${If} $R2 != "."
        ${AndIf} $R2 != ".."
            StrCpy $R0 "Папка $INSTDIR не пуста. Выберите пустую папку или папку, куда Tarnbook уже установлен."
            ${Break}
        ${EndIf}
        FindNext $R1 $R2
    ${Loop}
    FindClose $R1
FunctionEnd

Function CheckChosenFolder
    Call FolderProblem
    ${If} $R0 != ""
        MessageBox MB_OK|MB_ICONEXCLAMATION "$R0"
        Abort
    ${EndIf}
FunctionEnd

; An install that failed halfway is undone: what it wrote of this version goes, and the earlier
; version comes back as it was.
Function .onInstFailed
    ${If} $Phase == "aside"
    ${OrIf} $Phase == "writing"
        Call PutPreviousBack
        ${If} $R0 != ""
            MessageBox MB_OK|MB_ICONSTOP "$R0" /SD IDOK
        ${EndIf}
    ${EndIf}
FunctionEnd

!macro StopInstall message
    MessageBox MB_OK|MB_ICONSTOP "${message}" /SD IDOK
    SetErrorLevel 2
    Abort "${message}"
!macroend

Section "Tarnbook"
    StrCpy $Phase ""
    StrCpy $Previous "$INSTDIR.previous"
    InitPluginsDir
    !insertmacro WriteList "$PLUGINSDIR\${LIST}" ProgramFileNames \
        "Tarnbook ${VERSION}: файлы программы, которые поставил установщик. Обновление и удаление программы убирают эти файлы и только их."
    ${If} ${Errors}
        !insertmacro StopInstall "Не удалось записать временный файл $PLUGINSDIR\${LIST}."
    ${EndIf}
    !insertmacro WriteList "$PLUGINSDIR\${EARLIER_LIST}" EarlierProgramFiles \
        "Файлы программы, которые ставили прежние версии Tarnbook."
    ${If} ${Errors}
        !insertmacro StopInstall "Не удалось записать временный файл $PLUGINSDIR\${EARLIER_LIST}."
    ${EndIf}

    Call FinishInterruptedUpgrade
    ${If} $R0 != ""
        !insertmacro StopInstall "$R0"
    ${EndIf}
    Call FolderProblem
    ${If} $R0 != ""
        !insertmacro StopInstall "$R0"
    ${EndIf}
    StrCpy $InstalledList ""
    ${If} ${FileExists} "$INSTDIR\${LIST}"
        StrCpy $InstalledList "$INSTDIR\${LIST}"
    ${ElseIf} ${FileExists} "$INSTDIR\tarnbook.exe"
        StrCpy $InstalledList "$PLUGINSDIR\${EARLIER_LIST}"
    ${EndIf}
    ${If} $InstalledList != ""
        !insertmacro WaitUntilClosed "" "$InstalledList" "обновить"
    ${EndIf}

    ; The installed version's files go aside, its list first: from then on an interrupted run
    ; finds in $Previous what to put back. A version without a list gets the list of what it
    ; shipped there instead.
    ${If} $InstalledList != ""
        CreateDirectory "$Previous"
        ClearErrors
        ${If} $InstalledList == "$INSTDIR\${LIST}"
            Rename "$INSTDIR\${LIST}" "$Previous\${LIST}"
            StrCpy $ListFile "$Previous\${LIST}"
        ${Else}
            CopyFiles /SILENT "$PLUGINSDIR\${EARLIER_LIST}" "$Previous\${EARLIER_LIST}.new"
            Rename "$Previous\${EARLIER_LIST}.new" "$Previous\${EARLIER_LIST}"
            StrCpy $ListFile "$Previous\${EARLIER_LIST}"
        ${EndIf}
        ${If} ${Errors}
            Call RemoveEmptyPrevious
            !insertmacro StopInstall "Не удалось начать обновление в папке $INSTDIR: в неё нельзя писать. Проверьте права на папку и запустите установку снова."
        ${EndIf}
        StrCpy $Phase "aside"
        StrCpy $ListFolder "$INSTDIR"
        StrCpy $ListTarget "$Previous"
        GetFunctionAddress $ListStep StepMove
        Call ForEachListed
        ${If} $ListProblem != ""
            !insertmacro StopInstall "Файл $INSTDIR\$ListProblem нельзя заменить: он открыт другой программой. Закройте её и запустите установку снова."
        ${EndIf}
    ${EndIf}

    ; Whatever file is still where this version puts one of its own is the player's.
    StrCpy $ListFile "$PLUGINSDIR\${LIST}"
    StrCpy $ListFolder "$INSTDIR"
    GetFunctionAddress $ListStep StepTaken
    Call ForEachListed
    ${If} $ListProblem != ""
        !insertmacro StopInstall "В папке программы лежит ваш файл $INSTDIR\$ListProblem, а у новой версии программы есть свой файл с этим именем. Переименуйте или перенесите ваш файл и запустите установку снова."
    ${EndIf}

    ; This version's list before its files, so that an interrupted run knows what to take away.
    StrCpy $Phase "writing"
    CreateDirectory "$INSTDIR"
    ClearErrors
    CopyFiles /SILENT "$PLUGINSDIR\${LIST}" "$INSTDIR\${LIST}.new"
    Rename "$INSTDIR\${LIST}.new" "$INSTDIR\${LIST}"
    ${If} ${Errors}
        !insertmacro StopInstall "Не удалось записать $INSTDIR\${LIST}."
    ${EndIf}
    SetOutPath "$INSTDIR"
    SetOverwrite on
    !insertmacro InstallProgramFiles
    ClearErrors
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ${If} ${Errors}
        !insertmacro StopInstall "Не удалось записать $INSTDIR\uninstall.exe."
    ${EndIf}

    ; The player's working folder: the examples only where there is nothing yet.
    StrCpy $WorkingFolder "$DOCUMENTS\${PRODUCT}"
    CreateDirectory "$WorkingFolder"
    SetOutPath "$WorkingFolder"
    SetOverwrite off
    File "${STAGE}/staff.hjt"
    File "${STAGE}/list.txt"
    SetOverwrite on
    SetOutPath "$INSTDIR"

    ; This version is whole: the earlier one's files go, exactly those its list names.
    StrCpy $Phase "whole"
    ${If} ${FileExists} "$Previous\*.*"
        StrCpy $ListFile "$Previous\${LIST}"
        ${IfNot} ${FileExists} $ListFile
            StrCpy $ListFile "$Previous\${EARLIER_LIST}"
        ${EndIf}
        StrCpy $ListFolder "$Previous"
        GetFunctionAddress $ListStep StepDelete
        Call ForEachListed
        GetFunctionAddress $ListStep StepLeft
        Call ForEachListed
        ${If} $ListProblem == ""
            Delete "$Previous\${LIST}"
            Delete "$Previous\${EARLIER_LIST}"
            Call RemoveEmptyPrevious
        ${Else}
            DetailPrint "Не удалось удалить $Previous\$ListProblem прежней версии."
        ${EndIf}
    ${EndIf}

    ; The shortcut starts in the working folder (the current folder when it is created).
    SetOutPath "$WorkingFolder"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\tarnbook.exe" "" \
        "$INSTDIR\tarnbook.exe" 0 SW_SHOWNORMAL "" "Списки предметов и база стафа"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Tarnbook developers"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarnbook.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; ---- the uninstaller ----------------------------------------------------------------------

; The program folder's list, or, where it is gone, the list of what this version installs.
Function un.onInit
    SetShellVarContext current
    StrCpy $UninstallList "$INSTDIR\${LIST}"
    ${IfNot} ${FileExists} "$UninstallList"
        InitPluginsDir
        StrCpy $UninstallList "$PLUGINSDIR\${LIST}"
        !insertmacro WriteList "$UninstallList" ProgramFileNames "Tarnbook ${VERSION}"
    ${EndIf}
    !insertmacro WaitUntilClosed "un." "$UninstallList" "удалить"
FunctionEnd

Function un.StepDeleteButUninstaller
    ${If} $ListName != "uninstall.exe"
        Call un.StepDelete
    ${EndIf}
FunctionEnd

Function un.StepLeftButUninstaller
    ${If} $ListName != "uninstall.exe"
        Call un.StepLeft
    ${EndIf}
FunctionEnd

Section "Uninstall"
    ; Only the files of the list, never the player's folder in Documents nor another file of the
    ; program folder. The list, the shortcut, the uninstaller and its entry go only once every
    ; other program file is gone, so that a failed uninstall can be run again.
    StrCpy $ListFile "$UninstallList"
    StrCpy $ListFolder "$INSTDIR"
    GetFunctionAddress $ListStep un.StepDeleteButUninstaller
    Call un.ForEachListed
    GetFunctionAddress $ListStep un.StepLeftButUninstaller
    Call un.ForEachListed
    ${If} $ListProblem != ""
        MessageBox MB_OK|MB_ICONSTOP "Файл $INSTDIR\$ListProblem удалить не удалось: программа удалена не полностью. Закройте то, что его держит, и запустите удаление снова." /SD IDOK
        SetErrorLevel 2
        Abort
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    Delete "$INSTDIR\${LIST}"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
