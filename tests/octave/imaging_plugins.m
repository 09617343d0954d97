function [names, pairwise] = imaging_plugins()
% IMAGING_PLUGINS  The seven imaging plug-ins, and which of them (the pairwise ones)
% take dec_factor as argument 10.
  names = {'echoduet', 'echochannels', 'echosum', 'glideduet', 'glidechannels', 'glidesum', 'fluxchannels'};
  pairwise = [true false false true false false false];
end
