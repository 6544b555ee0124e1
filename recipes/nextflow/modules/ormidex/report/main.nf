process ORMIDEX_REPORT {
    tag "$meta.id"
    label 'process_medium'

    conda "${moduleDir}/environment.yml"
    container "${ workflow.containerEngine == 'singularity' && !task.ext.singularity_pull_docker_container ?
        'https://depot.galaxyproject.org/singularity/ormidex:1.1.0--0' :
        'biocontainers/ormidex:1.1.0--0' }"

    input:
    tuple val(meta), path(fasta)

    output:
    tuple val(meta), path("*.html")           , emit: html
    tuple val(meta), path("*.summary.json")   , emit: json
    tuple val(meta), path("*_mqc.json")       , emit: multiqc
    path "versions.yml"                       , emit: versions

    when:
    task.ext.when == null || task.ext.when

    script:
    def args = task.ext.args ?: ''
    def prefix = task.ext.prefix ?: "${meta.id}"
    """
    ormidex-stats report \\
        $args \\
        --threads $task.cpus \\
        --sample-name ${prefix} \\
        --output ${prefix}.html \\
        --json ${prefix}.summary.json \\
        --multiqc . \\
        $fasta

    cat <<-END_VERSIONS > versions.yml
    "${task.process}":
        ormidex: \$(ormidex-stats --version | sed 's/^ormidex-stats //')
    END_VERSIONS
    """

    stub:
    def prefix = task.ext.prefix ?: "${meta.id}"
    """
    touch ${prefix}.html ${prefix}.summary.json ${prefix}_general_mqc.json

    cat <<-END_VERSIONS > versions.yml
    "${task.process}":
        ormidex: \$(ormidex-stats --version | sed 's/^ormidex-stats //')
    END_VERSIONS
    """
}
