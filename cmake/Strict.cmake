# roamwise_strict(target): the warning and sanitizer settings every target of ours gets.
# Kept in one function so that no target can be added without them.
function(roamwise_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
    if(ROAMWISE_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # Since Qt 6.7 the QTRY_* macros take their timeout as a std::chrono duration and
    # narrow its count to int inside their own body, which -Wconversion reports at each
    # use in a test. A test built on such a Qt goes without that one warning; on older
    # Qt (Debian 12's 6.4) tests keep it, so our own test code is still held to it.
    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.7)
        target_compile_options(${target} PRIVATE
            $<$<IN_LIST:Qt6::Test,$<TARGET_PROPERTY:LINK_LIBRARIES>>:-Wno-conversion>)
    endif()
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_NO_FOREACH
        QT_USE_QSTRINGBUILDER)
    if(ROAMWISE_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined
            -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if(ROAMWISE_FUZZ)
        # Coverage for the fuzzers' guidance; each fuzzer links libFuzzer's main itself.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()

# roamwise_qml_module(target URI uri [SOURCES ...] [QML_FILES ...]): a static QML
# module of ours, found by Qt 6.4's engine without an import path (its resources
# sit under /qt-project.org/imports), with our warnings on our C++ and none on the
# C++ that Qt generates for it (qmlcachegen and the type registrar shadow names).
function(roamwise_qml_module target)
    cmake_parse_arguments(ARG "" "URI" "SOURCES;QML_FILES" ${ARGN})
    string(REPLACE "." "/" path ${ARG_URI})
    qt_add_library(${target} STATIC)
    qt_add_qml_module(${target}
        URI ${ARG_URI}
        VERSION 1.0
        RESOURCE_PREFIX /qt-project.org/imports
        OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${path}
        SOURCES ${ARG_SOURCES}
        QML_FILES ${ARG_QML_FILES}
    )
    target_link_libraries(${target} PUBLIC Qt6::Quick)
    roamwise_strict(${target})
    roamwise_strict(${target}plugin)
    get_target_property(generated ${target} SOURCES)
    list(FILTER generated INCLUDE REGEX "/\\.rcc/qmlcache/|_qmltyperegistrations")
    set_source_files_properties(${generated} PROPERTIES COMPILE_OPTIONS "-w")
endfunction()
